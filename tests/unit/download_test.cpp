/*
 * Checks how a download gets its file name and how DownloadSink puts the bytes on disk. Names come
 * from a Content-Disposition header reduced to one harmless path component, and safe_file_name and
 * utf8_lossy turn arbitrary text into file names and valid UTF-8. A sink is used in the order
 * open, any number of writes, commit. "-" selects standard output, an existing directory selects
 * directory mode and the other paths here select file mode. In the last two modes the bytes go to
 * a temporary named .<safe id>.download.<pid> beside the target, locked while in use. Commit moves
 * it into place without replacing an existing entry unless forced, and a sink dropped uncommitted
 * deletes its temporary.
 */
#include <gtest/gtest.h>

#include "support/text.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client/content_disposition.hpp"
#include "output/download_sink.hpp"

namespace {

namespace fs = std::filesystem;
using tessavorin::DownloadSink;

// ---- file names -------------------------------------------------------------------------------

TEST(DownloadFileName, FromContentDisposition) {
  // filename* wins over filename in either order, and a bare filename* value without a charset is
  // taken as is. An invalid escape such as %ZZ stays literal, and undecodable bytes such as %FF
  // become U+FFFD. Only the last component is kept, whether it is split by / or by \. A name that
  // ends up empty, "." or "..", or that holds a control character, is unusable. An unusable
  // filename* falls back to filename, and of two filename parameters the later counts.
  struct Case {
    std::string header;
    std::optional<std::string> want;
  } cases[] = {
      {"attachment; filename=report.pdf", "report.pdf"},
      {"attachment; filename=a.txt; filename*=UTF-8''b%20c.txt", "b c.txt"},
      {"attachment; filename*=UTF-8''b%20c.txt; filename=a.txt", "b c.txt"},
      {"attachment; filename*=UTF-8'en'a.txt", "a.txt"},
      {"attachment; filename*=UTF-8''%ZZ.txt", "%ZZ.txt"},
      {"attachment; filename*=UTF-8''%FF.txt", "\uFFFD.txt"},
      {"attachment; filename*=UTF-8''%e2%82%AC.txt", "€.txt"},
      {"attachment; filename*=a.txt", "a.txt"},
      {"attachment; filename*=UTF-8''..; filename=x.pdf", "x.pdf"},
      {"attachment; filename=a.txt; filename=..", std::nullopt},
      {"attachment; filename=../../x.pdf", "x.pdf"},
      {"attachment; filename=C:\\docs\\x.pdf", "x.pdf"},
      {"attachment; filename=docs/", std::nullopt},
      {"attachment; FILENAME=x.pdf", "x.pdf"},
      {"attachment", std::nullopt},
      {"", std::nullopt},
      {"attachment; filename=\"report.pdf\"", "report.pdf"},
      {"attachment; filename=\"a;b.pdf\"", "a"},
      {"attachment; filename=\"  spaced.pdf  \"", "spaced.pdf"},
      {"attachment; filename=.", std::nullopt},
      {"attachment; filename=", std::nullopt},
      // Whatever the server encodes, the name stays one harmless path component.
      {"attachment; filename*=UTF-8''..%2F..%2Fetc%2Fpasswd", "passwd"},
      {"attachment; filename*=UTF-8''%2E%2E", std::nullopt},
      {"attachment; filename*=UTF-8''a%5C..", std::nullopt},
      {"attachment; filename*=UTF-8''evil%00.pdf; filename=ok.pdf", "ok.pdf"},
      {"attachment; filename*=UTF-8''line%0Abreak.pdf", std::nullopt},
      {"attachment; filename*=UTF-8''c1%C2%85.pdf", std::nullopt},
      {"attachment; filename*=UTF-8''%2F", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both entry points are held to the same answer for every header.
    EXPECT_EQ(tessavorin::download_file_name(c.header), c.want) << c.header;
    EXPECT_EQ(tessavorin::content_disposition_file_name(c.header), c.want) << c.header;
  }
}

// Every character other than an ASCII letter, digit, '-' or '_' becomes one '_'. So "é" is two
// bytes but one underscore, "日本" gives two, and the invalid byte \xFF alone gives one.
TEST(DownloadFileName, SafeFileName) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"INV-2024/07 #3", "INV-2024_07__3"},
      {"report.pdf", "report_pdf"},
      {"é", "_"},
      {"a/b c", "a_b_c"},
      {"日本", "__"},
      {"..", "__"},
      {"", ""},
      {"x\xFFy", "x_y"},
      {"AZaz09-_", "AZaz09-_"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::safe_file_name(c.in), c.want) << c.in;
}

// Invalid UTF-8 is replaced once per maximal invalid prefix. A sequence cut short costs one
// U+FFFD, while bytes that can begin no valid sequence cost one each.
TEST(DownloadFileName, Utf8Lossy) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain ü €", "plain ü €"},
      {"\xFF", "\uFFFD"},
      {"a\xE2\x82", "a\uFFFD"},         // a truncated sequence is one replacement
      {"\xE2\x82x", "\uFFFDx"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is not a maximal prefix
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong
      {"\xF0\x9F\x98\x80", "\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessavorin::text::utf8_lossy(c.in), c.want);
}

// ---- the download sink ------------------------------------------------------------------------

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& path, const std::string& content) {
  // The temporary stream is flushed and closed at the end of the statement, so the content is on
  // disk before the next step reads it or opens the same name.
  std::ofstream(path, std::ios::binary) << content;
}

class DownloadSinkTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable string
  // and dir_ is taken from it only afterwards; a null result ends the test in setup.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessavorin-dl-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of teardown.
    fs::remove_all(dir_, ec);
  }

  // Predicts a sink's temporary name: a dot, the already safe id, ".download." and this process's
  // pid, in the directory where the file will end up.
  fs::path temp_for(const fs::path& dir, const std::string& safe_id) const {
    return dir / fmt::format(".{}.download.{}", safe_id, ::getpid());
  }
  // Every entry of the test directory that is a temporary download file.
  int temp_files() const {
    int n = 0;
    // Walks recursively so that temporaries left in nested output directories are counted too.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.path().filename().string().find(".download.") != std::string::npos) ++n;
    }
    return n;
  }

  fs::path dir_;
};

// Missing parents are created at open, and the bytes stay in the temporary until commit. In file
// mode the name passed to commit is not used, the result is the given path, and bytes_written is 6
// + 5 = 11.
TEST_F(DownloadSinkTest, FileModeWritesTemporaryThenRenames) {
  fs::path out = dir_ / "a" / "b" / "out.bin";  // parents do not exist yet
  auto sink = DownloadSink::open(out.string(), "doc 1", false);
  ASSERT_TRUE(sink.has_value()) << sink.error().message();
  EXPECT_EQ(sink->mode(), DownloadSink::Mode::kFile);
  EXPECT_EQ(sink->temp_path(), temp_for(dir_ / "a" / "b", "doc_1"));
  ASSERT_TRUE(sink->write("hello ").has_value());
  ASSERT_TRUE(sink->write("world").has_value());
  EXPECT_FALSE(fs::exists(out));  // nothing at the target until complete
  EXPECT_EQ(read_file(sink->temp_path()), "hello world");

  auto done = sink->commit(std::string("ignored.pdf"));
  ASSERT_TRUE(done.has_value()) << done.error().message();
  EXPECT_EQ(done->value(), out);
  EXPECT_EQ(sink->bytes_written(), 11u);
  EXPECT_EQ(read_file(out), "hello world");
  EXPECT_EQ(temp_files(), 0);
}

// Without force, an existing target is refused at open and one that appears after open is refused
// at commit; either way the old content stays and no temporary remains. With force both are
// replaced.
TEST_F(DownloadSinkTest, ExistingTargetIsKeptUnlessForced) {
  struct Case {
    const char* name;
    bool force;
    bool appears_during_transfer;  // the target is created after open()
    bool want_ok;
  } cases[] = {
      {"refused before anything is created", false, false, false},
      {"appeared meanwhile, refused at commit", false, true, false},
      {"forced replaces", true, false, true},
      {"forced replaces one that appeared", true, true, true},
  };
  for (const auto& c : cases) {
    fs::path out = dir_ / "report.pdf";
    fs::remove(out);
    if (!c.appears_during_transfer) write_file(out, "old");
    auto sink = DownloadSink::open(out.string(), "id", c.force);
    if (!c.appears_during_transfer && !c.force) {
      ASSERT_FALSE(sink.has_value()) << c.name;
      EXPECT_EQ(sink.error().chain(),
                std::vector<std::string>{out.string() + " already exists; pass --force to overwrite it"});
      EXPECT_EQ(temp_files(), 0) << c.name;
      EXPECT_EQ(read_file(out), "old");
      continue;
    }
    ASSERT_TRUE(sink.has_value()) << c.name;
    ASSERT_TRUE(sink->write("new").has_value());
    // The target is created only now, between open and commit, so that the check made at commit is
    // the one exercised.
    if (c.appears_during_transfer) write_file(out, "old");
    auto done = sink->commit(std::nullopt);
    EXPECT_EQ(done.has_value(), c.want_ok) << c.name;
    if (!c.want_ok) {
      EXPECT_EQ(done.error().chain(),
                std::vector<std::string>{out.string() + " already exists; pass --force to overwrite it"});
    }
    EXPECT_EQ(read_file(out), c.want_ok ? "new" : "old") << c.name;
    EXPECT_EQ(temp_files(), 0) << c.name;
  }
}

// Commit prefers the server's name, reduced to its last component, and uses the fallback when the
// server gives none or an unusable one such as "..". With neither, the download fails and its
// temporary is removed.
TEST_F(DownloadSinkTest, DirectoryModeNames) {
  struct Case {
    std::optional<std::string> server, fallback;
    std::optional<std::string> want_file;  // absent: the download fails for want of a name
  } cases[] = {
      {"report.pdf", std::nullopt, "report.pdf"},
      {"report.pdf", "invoice-1.pdf", "report.pdf"},
      {std::nullopt, "invoice-1.pdf", "invoice-1.pdf"},
      {"../../escape.pdf", std::nullopt, "escape.pdf"},  // a name is one component, always
      {"..", "invoice-2.pdf", "invoice-2.pdf"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    fs::path sub = dir_ / "out";
    fs::remove_all(sub);
    fs::create_directory(sub);
    auto sink = DownloadSink::open(sub.string(), "id", false);
    ASSERT_TRUE(sink.has_value());
    EXPECT_EQ(sink->mode(), DownloadSink::Mode::kDirectory);
    EXPECT_EQ(sink->temp_path(), temp_for(sub, "id"));
    ASSERT_TRUE(sink->write("x").has_value());
    auto done = sink->commit(c.server, c.fallback);
    if (!c.want_file) {
      ASSERT_FALSE(done.has_value());
      EXPECT_EQ(done.error().message(),
                "the server did not say what this file is called; pass --output <path> to name it");
      EXPECT_TRUE(fs::is_empty(sub));
      continue;
    }
    ASSERT_TRUE(done.has_value()) << done.error().message();
    EXPECT_EQ(done->value(), sub / *c.want_file);
    EXPECT_EQ(read_file(sub / *c.want_file), "x");
    EXPECT_EQ(temp_files(), 0);
  }
  // The "../../escape.pdf" name never reached outside the output directory.
  EXPECT_FALSE(fs::exists(dir_ / "escape.pdf"));
}

// With no output the sink works in the current directory and keeps its paths relative, "./" plus
// the name, and the id "inv/7" becomes inv_7 in the temporary name.
TEST_F(DownloadSinkTest, DefaultIsTheCurrentDirectory) {
  fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  auto sink = DownloadSink::open(std::nullopt, "inv/7", false);
  ASSERT_TRUE(sink.has_value());
  EXPECT_EQ(sink->temp_path().string(), fmt::format("./.inv_7.download.{}", ::getpid()));
  ASSERT_TRUE(sink->write("pdf").has_value());
  auto done = sink->commit(std::nullopt, std::string("invoice-inv_7.pdf"));
  // The working directory is restored before any assertion can return early, so later tests do not
  // run inside the directory that teardown removes.
  fs::current_path(cwd);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->value().string(), "./invoice-inv_7.pdf");
  EXPECT_EQ(read_file(dir_ / "invoice-inv_7.pdf"), "pdf");
}

// A sink dropped without commit removes its temporary and never creates the target, also after a
// move: the block end destroys both the moved-from sink and the one that took over.
TEST_F(DownloadSinkTest, UncommittedSinkRemovesItsTemporaryFile) {
  fs::path temp;
  {
    auto sink = DownloadSink::open((dir_ / "f").string(), "id", false);
    ASSERT_TRUE(sink.has_value());
    ASSERT_TRUE(sink->write("partial").has_value());
    DownloadSink moved = std::move(*sink);  // ownership moves with the sink
    temp = moved.temp_path();
    EXPECT_TRUE(fs::exists(temp));
  }
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(dir_ / "f"));
}

// Something already at the temporary name (a file left by an earlier run with the same process
// id, or a planted link) is never followed or truncated: a leftover file of this user is
// replaced, anything else stays and the download does not start.
TEST_F(DownloadSinkTest, EntryAtTheTemporaryNameIsNeverFollowedOrTruncated) {
  fs::path victim = dir_ / "victim";
  struct Case {
    const char* name;
    // plant puts an entry at the exact temporary name before open; replaced says whether open may
    // remove that entry and go on.
    void (*plant)(const fs::path& temp, const fs::path& victim);
    bool replaced;
  } cases[] = {
      {"stale file", [](const fs::path& t, const fs::path&) { write_file(t, "stale stale"); },
       true},
      // Removing the name of a hard link leaves the other name and its content alone.
      {"hard link", [](const fs::path& t, const fs::path& v) { fs::create_hard_link(v, t); },
       true},
      {"symbolic link", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); },
       false},
      {"dangling link",
       [](const fs::path& t, const fs::path& v) { fs::create_symlink(v.string() + ".none", t); },
       false},
      {"directory", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(victim, "precious");
    fs::path out = dir_ / "out.bin";
    fs::remove(out);
    const fs::path temp = temp_for(dir_, "id");
    c.plant(temp, victim);
    auto sink = DownloadSink::open(out.string(), "id", false);
    EXPECT_EQ(read_file(victim), "precious");
    // Following the dangling link when creating the temporary would have created this file.
    EXPECT_FALSE(fs::exists(victim.string() + ".none"));
    if (c.replaced) {
      ASSERT_TRUE(sink.has_value()) << sink.error().message();
      ASSERT_TRUE(sink->write("new").has_value());
      ASSERT_TRUE(sink->commit(std::nullopt).has_value());
      EXPECT_EQ(read_file(victim), "precious");
      EXPECT_EQ(read_file(out), "new");
      EXPECT_FALSE(fs::is_symlink(out));
    } else {
      ASSERT_FALSE(sink.has_value());
      // The sink's exclusive creation met the entry, and the chain gives the step followed by the
      // system's text for EEXIST.
      EXPECT_EQ(sink.error().chain(),
                (std::vector<std::string>{"create " + temp.string(), "File exists"}));
      EXPECT_TRUE(fs::exists(fs::symlink_status(temp)));
      EXPECT_FALSE(fs::exists(out));
      // The planted entry is removed so the next case starts from the same state.
      fs::remove(temp);
    }
  }
}

// A writer's lock makes its temporary file untouchable: a leftover of the same name that another
// process holds locked stays, and this download does not start.
TEST_F(DownloadSinkTest, LockedFileAtTheTemporaryNameStays) {
  const fs::path temp = temp_for(dir_, "id");
  write_file(temp, "in use");
  // flock locks belong to the open file description, so this lock, taken on its own descriptor,
  // conflicts with the sink even inside the same process.
  const int held = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto sink = DownloadSink::open((dir_ / "out.bin").string(), "id", false);
  ::close(held);
  ASSERT_FALSE(sink.has_value());
  EXPECT_EQ(read_file(temp), "in use");
}

// While a sink writes, and until its file has its final name, its temporary file is locked.
TEST_F(DownloadSinkTest, TemporaryFileIsLockedUntilInPlace) {
  // Probes with a non-blocking exclusive flock on a fresh descriptor: if the lock cannot be taken,
  // another descriptor holds it, and a file that cannot be opened counts as unlocked.
  const auto locked = [](const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !taken;
  };
  fs::path out = dir_ / "out.bin";
  auto sink = DownloadSink::open(out.string(), "id", false);
  ASSERT_TRUE(sink.has_value());
  ASSERT_TRUE(sink->write("bytes").has_value());
  EXPECT_TRUE(locked(sink->temp_path()));
  // The lock travels with the sink when it is moved.
  DownloadSink moved = std::move(*sink);
  EXPECT_TRUE(locked(moved.temp_path()));
  ASSERT_TRUE(moved.commit(std::nullopt).has_value());
  // Once the file is in place under its final name it is no longer locked.
  EXPECT_FALSE(locked(out));
}

// Without force, a dangling link at the target is refused at commit. It is neither replaced nor
// followed, so "nowhere" is never created, and the temporary is removed.
TEST_F(DownloadSinkTest, DanglingLinkAtTargetIsNotReplacedWithoutForce) {
  fs::path out = dir_ / "out.bin";
  fs::create_symlink(dir_ / "nowhere", out);
  auto sink = DownloadSink::open(out.string(), "id", false);  // the link's status cannot be read
  ASSERT_TRUE(sink.has_value());
  ASSERT_TRUE(sink->write("x").has_value());
  auto done = sink->commit(std::nullopt);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(), out.string() + " already exists; pass --force to overwrite it");
  EXPECT_TRUE(fs::is_symlink(out));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(temp_files(), 0);
}

// rename_no_replace returns 0 or an errno value. On EEXIST both files keep their content, and once
// the target is gone the same call moves the file.
TEST_F(DownloadSinkTest, RenameNoReplaceRefusesAnExistingTarget) {
  fs::path from = dir_ / "from", to = dir_ / "to";
  write_file(from, "new");
  write_file(to, "old");
  EXPECT_EQ(tessavorin::detail::rename_no_replace(from, to), EEXIST);
  EXPECT_EQ(read_file(to), "old");
  EXPECT_EQ(read_file(from), "new");
  fs::remove(to);
  EXPECT_EQ(tessavorin::detail::rename_no_replace(from, to), 0);
  EXPECT_EQ(read_file(to), "new");
  EXPECT_FALSE(fs::exists(from));
}

// Only the names this download's own temporary file can have are taken for one: the same id,
// and the writer's pid as the whole last part, in decimal as a pid is written.
TEST(DownloadTempName, WriterIsThePidAfterTheMarkerOfTheSameId) {
  // Each tuple is a file name, an id and the pid expected as its writer. The name must be exactly
  // a dot, the whole id, ".download." and a positive decimal pid of at most 2147483647 with no
  // sign or leading zero. So ".download.download.5" belongs to the id "download", while
  // ".a.b.download.42" is not the id "a"'s.
  const std::vector<std::tuple<std::string, std::string, std::optional<pid_t>>> cases = {
      {".d1.download.123", "d1", 123},
      {".a_b_c.download.7", "a_b_c", 7},
      {".d1.download.2147483647", "d1", 2147483647},
      {".download.download.5", "download", 5},
      // Another id's, or no id's at all.
      {".d1.download.123", "d", std::nullopt},
      {".d1.download.123", "d11", std::nullopt},
      {".d11.download.123", "d1", std::nullopt},
      {".x.d1.download.123", "d1", std::nullopt},
      {".a.b.download.42", "a", std::nullopt},
      {".backup.download.2024", "d1", std::nullopt},
      {".my notes.txt.download.32700", "d1", std::nullopt},
      {".notes.download.32700", "d1", std::nullopt},
      {".download.123", "d1", std::nullopt},
      {"d1.download.123", "d1", std::nullopt},  // no leading dot
      {".d1.downloads.123", "d1", std::nullopt},
      {".d1.tmp.123", "d1", std::nullopt},
      // Not a pid as this program writes one.
      {".d1.download.032700", "d1", std::nullopt},
      {".d1.download.0", "d1", std::nullopt},
      {".d1.download.-5", "d1", std::nullopt},
      {".d1.download.+5", "d1", std::nullopt},
      {".d1.download.", "d1", std::nullopt},
      {".d1.download.12a", "d1", std::nullopt},
      {".d1.download.12 ", "d1", std::nullopt},
      {".d1.download.123.part", "d1", std::nullopt},
      {".d1.download.2147483648", "d1", std::nullopt},  // beyond any pid
      {".d1.download.99999999999999999999", "d1", std::nullopt},
      {"", "d1", std::nullopt},
  };
  for (const auto& [name, id, writer] : cases) {
    SCOPED_TRACE(name + " for " + id);
    EXPECT_EQ(tessavorin::detail::download_temp_writer(name, id), writer);
  }
}

// An empty output is refused even with force. Running inside dir_ means anything a relative path
// created would show up in the is_empty check.
TEST_F(DownloadSinkTest, EmptyOutputIsRefusedBeforeAnythingIsCreated) {
  const auto cwd = fs::current_path();
  fs::current_path(dir_);
  auto sink = DownloadSink::open(std::string(), "id", true);
  fs::current_path(cwd);
  ASSERT_FALSE(sink.has_value());
  EXPECT_EQ(sink.error().message(), std::string(tessavorin::kEmptyOutputMessage));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(DownloadSinkTest, FailuresNameTheirStep) {
  write_file(dir_ / "file", "");
  // A directory that cannot be made: a regular file is in the way.
  auto sink = DownloadSink::open((dir_ / "file" / "sub" / "out").string(), "id", false);
  ASSERT_FALSE(sink.has_value());
  auto chain = sink.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  // The step named is the first directory the sink could not create, file/sub, and the second link
  // holds the system's reason.
  EXPECT_EQ(chain[0], "create directory " + (dir_ / "file" / "sub").string());

  // A failed rename keeps the complete download in the temporary file.
  fs::create_directories(dir_ / "d" / "taken" / "inner");
  // Force lets the commit reach the rename. "taken" is an existing directory with an entry inside,
  // so the rename cannot take its place.
  auto forced = DownloadSink::open((dir_ / "d").string(), "id", true);
  ASSERT_TRUE(forced.has_value());
  ASSERT_TRUE(forced->write("body").has_value());
  fs::path temp = forced->temp_path();
  auto done = forced->commit(std::string("taken"));
  ASSERT_FALSE(done.has_value());
  chain = done.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], "move the downloaded file into place at " + (dir_ / "d" / "taken").string());
  EXPECT_EQ(read_file(temp), "body");
}

// Runs `body` with standard output redirected to `path`, restoring it afterwards.
template <class F>
void with_stdout_at(const char* path, F body) {
  // Flushing first sends output buffered so far to the real stdout; the saved descriptor brings it
  // back after body.
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  int fd = ::open(path, O_WRONLY);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  body();
  // clearerr drops an error or end-of-file flag that body left on stdout, such as a failed write
  // to /dev/full, so later output is not affected.
  std::clearerr(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
}

// "-" selects standard output: no temporary exists, the bytes go straight to stdout, and commit
// succeeds with no path, ignoring the name it is given.
TEST_F(DownloadSinkTest, StandardOutputMode) {
  fs::path captured = dir_ / "stdout";
  write_file(captured, "");
  with_stdout_at(captured.c_str(), [&] {
    auto sink = DownloadSink::open(std::string("-"), "id", true);
    ASSERT_TRUE(sink.has_value());
    EXPECT_EQ(sink->mode(), DownloadSink::Mode::kStdout);
    EXPECT_TRUE(sink->temp_path().empty());
    ASSERT_TRUE(sink->write("ab").has_value());
    ASSERT_TRUE(sink->write("c").has_value());
    auto done = sink->commit(std::string("name.pdf"));
    ASSERT_TRUE(done.has_value());
    EXPECT_FALSE(done->has_value());
    EXPECT_EQ(sink->bytes_written(), 3u);
  });
  EXPECT_EQ(read_file(captured), "abc");
  EXPECT_EQ(temp_files(), 0);
}

TEST_F(DownloadSinkTest, StandardOutputFlushFailure) {
  // /dev/full accepts the open but fails every write, and the test is skipped where it does not
  // exist.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  with_stdout_at("/dev/full", [&] {
    auto sink = DownloadSink::open(std::string("-"), "id", false);
    ASSERT_TRUE(sink.has_value());
    (void)sink->write("x");  // buffered; the failure shows at the latest when flushing
    auto done = sink->commit(std::nullopt);
    ASSERT_FALSE(done.has_value());
    // The failure surfaces at commit, reported as the flush step.
    EXPECT_EQ(done.error().message(), "flush stdout");
  });
}

}  // namespace
