#pragma once
// One visitor from several lambdas, for `std::visit` over a command's variant: each lambda takes
// one alternative, and a missing one is a compile error.
//
//   return std::visit(Overloaded{
//                         [&](Command::List& list) -> Result<void> { ... },
//                         [&](Command::Get& get) -> Result<void> { ... },
//                     },
//                     command.command);

namespace tessavorin {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace tessavorin
