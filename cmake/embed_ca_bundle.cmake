# Writes a C++ source that holds the PEM root certificates of a CA bundle.
# Usage: cmake -DINPUT=<bundle.pem> -DOUTPUT=<file.cpp> -P embed_ca_bundle.cmake
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "CA bundle ${INPUT} not found; set TESSAVORIN_CA_BUNDLE to a PEM file")
endif()
# Only the certificates themselves are kept; comments between them are dropped.
file(STRINGS "${INPUT}" lines)
set(body "")
set(inside FALSE)
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(line MATCHES "^-----BEGIN CERTIFICATE-----")
    set(inside TRUE)
  endif()
  if(inside)
    string(APPEND body "${line}\\n")
  endif()
  if(line MATCHES "^-----END CERTIFICATE-----")
    set(inside FALSE)
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "CA bundle ${INPUT} holds no PEM certificate")
endif()
# Base64 lines and the BEGIN/END markers contain no quote or backslash, so plain string
# literals are safe; one literal per certificate line keeps every literal short.
string(REPLACE "\\n" "\\n\"\n\"" body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} (${count} certificates). Do not edit.\n"
"#include \"client/ca_bundle.hpp\"\n\n"
"namespace tessavorin {\n\n"
"namespace {\n"
"constexpr char kPem[] =\n\"${body}\";\n"
"}  // namespace\n\n"
"std::string_view embedded_ca_bundle() { return {kPem, sizeof(kPem) - 1}; }\n\n"
"}  // namespace tessavorin\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
file(REMOVE "${OUTPUT}.tmp")
