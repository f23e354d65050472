// `tessavorin project document download` against the fake service: the three destination
// modes, the name from Content-Disposition, existing files with and without --force, and what
// is left in the directory after every kind of failure (never a temporary file, never a changed
// existing file).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/support/fake_service.hpp"
#include "tests/support/preload/fail_rename.hpp"
#include "tests/support/process.hpp"
#include "tests/support/request_cases.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tessavorin::testing::Cli;
using tessavorin::testing::FakeService;
using tessavorin::testing::FlowCase;
using tessavorin::testing::kRequestCaseKey;
using tessavorin::testing::Reply;
using tessavorin::testing::Route;
using tessavorin::testing::run_flow_cases;
using Expected = tessavorin::testing::ExpectedRequest;

const std::string kDocs = "/api/v3/workspaces/w-mem/projects/p1/memories/documents";
const std::string kDownload = kDocs + "/d1/download";
// The body every file reply carries; written files and standard output are compared to it byte for
// byte, and kBytes is its length in the CLI's wording, "13 bytes" for this 13-character string.
const std::string kBody = "%PDF-1.7 body";
const std::string kBytes = std::to_string(kBody.size()) + " bytes";

// The default disposition gives the CLI the name report.pdf, a string replaces the header's value,
// and std::nullopt leaves the header out so the CLI gets no name at all.
Reply file_reply(std::optional<std::string> disposition = "attachment; filename=report.pdf") {
  Reply reply;
  reply.headers = {{"Content-Type", "application/pdf"}};
  if (disposition) reply.headers.emplace_back("Content-Disposition", *disposition);
  reply.body = kBody;
  return reply;
}

// A transfer that breaks off after its first piece.
Reply cut_reply() {
  // Starting from file_reply keeps the headers, name included; the body is emptied so only the
  // "partial" chunk is sent, and cut breaks the transfer after it, which the standard output case
  // sees as its whole out.
  Reply reply = file_reply();
  reply.chunks = {{0ms, "partial"}};
  reply.body.clear();
  reply.cut = true;
  return reply;
}

// The subcommand, project p1 and document d1 are fixed, and the case's flags are appended after
// the id.
std::vector<std::string> download(std::vector<std::string> rest) {
  std::vector<std::string> args = {"project", "document", "download", "--project", "p1", "d1"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Everything under the working directory: a file's content, "<dir>" for a directory and
// "-> target" for a symbolic link.
using Tree = std::map<std::string, std::string>;

// Keys are paths relative to the work directory, so an expected Tree must list every entry,
// including each intermediate directory such as a and a/b. The default iterator options do not
// descend into a linked directory, so its files appear only under the real directory.
Tree tree_of(const Cli& cli) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(cli.work_dir())) {
    // Lexically: `fs::relative` would follow a link to its target.
    const auto name = entry.path().lexically_relative(cli.work_dir()).string();
    // Checked before is_directory, which follows links: otherwise a link to a directory would be
    // recorded as "<dir>" and a link to a file as its target's content.
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "<dir>";
    } else {
      tree[name] = cli.read_file(entry.path());
    }
  }
  return tree;
}

// The check compares the entire tree after the run with want, so any extra file, including a
// leftover temporary file, fails the case; the second argument is ignored.
std::function<void(const Cli&, const std::string&)> leaves(Tree want) {
  return [want](const Cli& cli, const std::string&) { EXPECT_EQ(tree_of(cli), want); };
}

// Logs in and writes the files a case starts with.
std::function<void(Cli&, const std::string&)> with_files(Tree files) {
  // Entries use the same encoding tree_of reads back, so setup and check Trees share literal
  // values. Directories are created with their parents, and the text after "-> " becomes the
  // link's target, resolved relative to the link's own directory.
  return [files](Cli& cli, const std::string& base) {
    // The workspace w-mem matches the segment in kDocs, so the CLI's request reaches the
    // registered route.
    cli.login(base, kRequestCaseKey, "default", "w-mem");
    for (const auto& [name, content] : files) {
      if (content == "<dir>") {
        fs::create_directories(cli.work_dir() / name);
      } else if (content.starts_with("-> ")) {
        fs::create_symlink(content.substr(3), cli.work_dir() / name);
      } else {
        cli.write_file(name, content);
      }
    }
  };
}

// The cause chain printed for Reply::api_error(404, "NOT_FOUND", "gone"): message with code, HTTP
// status line, then the raw JSON body; cases append it to their own "Error: download document"
// line.
const std::string kGone =
    "\n\nCaused by:\n    gone [NOT_FOUND]\n    HTTP 404 Not Found\n"
    "    {\"success\":false,\"error_code\":\"NOT_FOUND\",\"message\":\"gone\",\"data\":null}\n";
// Shared by every directory-mode case whose reply gives no usable name, whether the header is
// missing or its name is refused.
const std::string kNoName =
    "Error: the server did not say what this file is called; pass --output <path> to name it\n";

// Every case here exits with status 0, and its check shows exactly which files the chosen
// destination mode produced.
TEST(ProjectDocumentDownload, WritesWhereTheOutputSays) {
  // Each case expects exactly this one GET, with an empty body.
  const Expected fetched{"GET", kDownload, ""};
  // filename* wins over filename and is percent-decoded, so b%20c.txt is saved as "b c.txt".
  // Through a link the file lands under docs while here stays a link. With -o - a file literally
  // named "-" is left as "keep". Under --force a link at the target becomes a regular file and its
  // target victim keeps its content.
  const std::vector<FlowCase> cases = {
      {.name = "the server's name in the current directory",
       .args = download({}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded ./report.pdf (" + kBytes + ")\n",
       .check = leaves({{"report.pdf", kBody}})},
      {.name = "the extended name wins and is used as it comes",
       .args = download({}),
       .routes = {{"GET", kDownload,
                   file_reply("attachment; filename=a.txt; filename*=UTF-8''b%20c.txt")}},
       .requests = {fetched},
       .out = "downloaded ./b c.txt (" + kBytes + ")\n",
       .check = leaves({{"b c.txt", kBody}})},
      {.name = "a file inside two directories that do not exist yet",
       .args = download({"--output", "a/b/out.bin"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded a/b/out.bin (" + kBytes + ")\n",
       .check = leaves({{"a", "<dir>"}, {"a/b", "<dir>"}, {"a/b/out.bin", kBody}})},
      {.name = "an existing directory takes the server's name",
       .args = download({"-o", "docs"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded docs/report.pdf (" + kBytes + ")\n",
       .setup = with_files({{"docs", "<dir>"}}),
       .check = leaves({{"docs", "<dir>"}, {"docs/report.pdf", kBody}})},
      {.name = "a link to a directory counts as the directory",
       .args = download({"-o", "here"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded here/report.pdf (" + kBytes + ")\n",
       .setup = with_files({{"docs", "<dir>"}, {"here", "-> docs"}}),
       .check = leaves({{"docs", "<dir>"}, {"docs/report.pdf", kBody}, {"here", "-> docs"}})},
      {.name = "standard output takes the bytes and --force changes nothing",
       .args = download({"--force", "-o", "-"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = kBody,
       .err = "wrote " + kBytes + " to stdout\n",
       .setup = with_files({{"-", "keep"}}),
       .check = leaves({{"-", "keep"}})},
      {.name = "an existing file is replaced with --force",
       .args = download({"--force"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded ./report.pdf (" + kBytes + ")\n",
       .setup = with_files({{"report.pdf", "old"}}),
       .check = leaves({{"report.pdf", kBody}})},
      {.name = "--force replaces a link at the target instead of writing through it",
       .args = download({"--force", "-o", "out.bin"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded out.bin (" + kBytes + ")\n",
       .setup = with_files({{"victim", "keep"}, {"out.bin", "-> victim"}}),
       .check = leaves({{"out.bin", kBody}, {"victim", "keep"}})},
  };
  run_flow_cases(cases);
}

// Each case exits with status 1, and its check shows that the failure left only what setup made,
// plus any directory created before the failure.
TEST(ProjectDocumentDownload, FailuresLeaveTheDirectoryAsItWas) {
  const Expected fetched{"GET", kDownload, ""};
  // A taken server name can only be known once the reply's headers arrive, so that case sends its
  // GET; an explicit -o that exists is refused with no route and no request. filename=.. counts as
  // no name. The ".." id case has already made new by the time the id is refused, so its check
  // keeps that directory. The cut cases match the error only as a prefix.
  const std::vector<FlowCase> cases = {
      {.name = "the server's name is taken: downloaded, then refused",
       .args = download({}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .status = 1,
       .err = "Error: ./report.pdf already exists; pass --force to overwrite it\n",
       .setup = with_files({{"report.pdf", "old"}}),
       .check = leaves({{"report.pdf", "old"}})},
      {.name = "an existing output file is refused before any request",
       .args = download({"-o", "out.bin"}),
       .status = 1,
       .err = "Error: out.bin already exists; pass --force to overwrite it\n",
       .setup = with_files({{"out.bin", "old"}}),
       .check = leaves({{"out.bin", "old"}})},
      {.name = "an empty output is refused before any request",
       .args = download({"--output", ""}),
       .status = 1,
       .err = "Error: the output path must not be empty; pass a file or directory path, or - "
              "for standard output\n",
       .check = leaves({})},
      {.name = "no name from the service in directory mode",
       .args = download({}),
       .routes = {{"GET", kDownload, file_reply(std::nullopt)}},
       .requests = {fetched},
       .status = 1,
       .err = kNoName,
       .check = leaves({})},
      {.name = "an unusable name is no name",
       .args = download({}),
       .routes = {{"GET", kDownload, file_reply("attachment; filename=..")}},
       .requests = {fetched},
       .status = 1,
       .err = kNoName,
       .check = leaves({})},
      {.name = "an error reply keeps the existing file under --force",
       .args = download({"--force", "-o", "out.bin"}),
       .routes = {{"GET", kDownload, Reply::api_error(404, "NOT_FOUND", "gone")}},
       .requests = {fetched},
       .status = 1,
       .err = "Error: download document `d1`" + kGone,
       .setup = with_files({{"out.bin", "old"}}),
       .check = leaves({{"out.bin", "old"}})},
      {.name = "a transfer cut midway keeps the existing file under --force",
       .args = download({"--force", "-o", "out.bin"}),
       .routes = {{"GET", kDownload, cut_reply()}},
       .requests = {fetched},
       .status = 1,
       .err = "Error: download document `d1`\n\nCaused by:\n    0: failed to write downloaded "
              "content <writer>\n",
       .err_is_prefix = true,
       .setup = with_files({{"out.bin", "old"}}),
       .check = leaves({{"out.bin", "old"}})},
      {.name = "a transfer to standard output cut midway keeps what was written",
       .args = download({"-o", "-"}),
       .routes = {{"GET", kDownload, cut_reply()}},
       .requests = {fetched},
       .status = 1,
       .out = "partial",
       .err = "Error: download document `d1`\n\nCaused by:\n    0: failed to write downloaded "
              "content <writer>\n",
       .err_is_prefix = true,
       .check = leaves({})},
      {.name = "an id that would address another resource, into new directories",
       .args = {"project", "document", "download", "--project", "p1", "..", "-o", "new/x"},
       .status = 1,
       .err = "Error: download document `..`\n\nCaused by:\n    refusing to request "
              "`" + kDocs + "/../download`: an id is empty, `.` or `..`, which would address "
              "a different resource\n",
       .check = leaves({{"new", "<dir>"}})},
  };
  run_flow_cases(cases);
}

// An output ending in "/" names a directory, made with its parents before the request when it
// does not exist yet; the file takes the service's name in it, as in an existing directory.
TEST(ProjectDocumentDownload, AnOutputEndingInASlashIsADirectory) {
  const Expected fetched{"GET", kDownload, ""};
  std::vector<FlowCase> cases;
  // Each slash case runs both without and with --force, showing the flag changes neither directory
  // creation nor the outcome; the suffix keeps case names distinct.
  for (const bool force : {false, true}) {
    // --force goes after the case's own flags.
    const auto with_force = [force](std::vector<std::string> rest) {
      if (force) rest.push_back("--force");
      return download(std::move(rest));
    };
    const std::string suffix = force ? ", with --force" : "";
    cases.push_back({.name = "a new directory" + suffix,
                     .args = with_force({"-o", "newdir/"}),
                     .routes = {{"GET", kDownload, file_reply()}},
                     .requests = {fetched},
                     .out = "downloaded newdir/report.pdf (" + kBytes + ")\n",
                     .check = leaves({{"newdir", "<dir>"}, {"newdir/report.pdf", kBody}})});
    cases.push_back({.name = "a new directory with missing parents" + suffix,
                     .args = with_force({"--output", "a/b/c/"}),
                     .routes = {{"GET", kDownload, file_reply()}},
                     .requests = {fetched},
                     .out = "downloaded a/b/c/report.pdf (" + kBytes + ")\n",
                     .check = leaves({{"a", "<dir>"},
                                      {"a/b", "<dir>"},
                                      {"a/b/c", "<dir>"},
                                      {"a/b/c/report.pdf", kBody}})});
    // The directory is made before the request, so when the reply gives no name it stays behind,
    // empty.
    cases.push_back({.name = "no name from the service keeps the new directory only" + suffix,
                     .args = with_force({"-o", "newdir/"}),
                     .routes = {{"GET", kDownload, file_reply(std::nullopt)}},
                     .requests = {fetched},
                     .status = 1,
                     .err = kNoName,
                     .check = leaves({{"newdir", "<dir>"}})});
    // A regular file already holds the name, so creating the directory fails with Not a directory
    // before anything is requested; --force does not replace that file.
    cases.push_back({.name = "a file where the directory should be: nothing is requested" + suffix,
                     .args = with_force({"-o", "file/"}),
                     .status = 1,
                     .err = "Error: create directory file/\n\nCaused by:\n    Not a directory\n",
                     .setup = with_files({{"file", "mine"}}),
                     .check = leaves({{"file", "mine"}})});
  }
  // Run once only, without --force: an existing directory with a trailing slash behaves like one
  // without it.
  cases.push_back({.name = "an existing directory with a trailing slash",
                   .args = download({"-o", "docs/"}),
                   .routes = {{"GET", kDownload, file_reply()}},
                   .requests = {fetched},
                   .out = "downloaded docs/report.pdf (" + kBytes + ")\n",
                   .setup = with_files({{"docs", "<dir>"}}),
                   .check = leaves({{"docs", "<dir>"}, {"docs/report.pdf", kBody}})});
  run_flow_cases(cases);
}

// The lock a live writer holds on its temporary file, held by the test for the length of a
// run: it stands for a download in another pid namespace, whose pid names no process here.
struct HeldLock {
  // -1 means no lock is held. Closing the descriptor releases the flock, so the lock lasts until
  // the next setup replaces it or the holder is destroyed.
  int fd = -1;
  ~HeldLock() {
    if (fd >= 0) ::close(fd);
  }
};

// A download killed before its rename leaves its temporary file; the next download of the same
// document into that directory removes the ones whose writer is gone and whose lock is free, and
// nothing else: not other documents' leftovers, not the user's files that merely look alike.
TEST(ProjectDocumentDownload, OnlyTheSameDownloadsLeftoversAreRemoved) {
  const Expected fetched{"GET", kDownload, ""};
  std::vector<pid_t> gone;
  // gone_pid supplies pids with no process behind them, used as the writers of the leftovers
  // below; the assertion stops the test if a pid could not be obtained.
  for (int k = 0; k < 6; ++k) gone.push_back(tessavorin::testing::gone_pid());
  for (pid_t pid : gone) ASSERT_GT(pid, 0);
  // The temporary name pattern ".<id>.download.<writer>", the same one the temporary-file test
  // matches.
  const auto temp = [](const std::string& id, auto writer) {
    return fmt::format(".{}.download.{}", id, writer);
  };
  // The only file any case expects cleanup to remove: d1's leftover whose writer gone[0] is gone
  // and whose lock is free.
  const Tree stale = {{temp("d1", gone[0]), "stale"}};
  // Its writer is gone too, but setup takes an flock on it, so it stands for a live download
  // elsewhere and must survive.
  const std::string locked = temp("d1", gone[1]);
  // Setup gives it to another user id only when the test runs as root.
  const std::string foreign = temp("d1", gone[2]);
  // Names built with g pair a gone writer's pid with a wrong prefix, suffix, id or number format,
  // showing that the pid alone does not make a file removable.
  const std::string g = std::to_string(gone[0]);
  // Every entry must survive every case: the checks list others wherever the directory is expected
  // after cleanup. The entry with getpid() belongs to a writer that is still running, the test
  // process itself.
  const Tree others = {
      // The user's own files that only look like a download's.
      {".backup.download.2024", "mine"},
      {".my notes.txt.download.32700", "mine"},
      {".report.pdf.download.32700", "mine"},
      {".notes.download.32700", "saved under the name the service gave"},
      {".backup.download." + g, "mine"},
      {".d1.download.0" + g, "mine"},  // not a pid as this program writes one
      {"notes.txt", "mine"},
      {"d1.download." + g, "mine"},
      {".download." + g, "mine"},
      {temp("d1", gone[0]) + ".part", "mine"},
      {temp("d1", "0"), "mine"},
      {temp("d1", "99999999999999999999"), "mine"},
      // Other documents' leftovers belong to their own next download.
      {temp("other", gone[0]), "stale"},
      {temp("a.b", gone[0]), "stale"},
      {temp("d1_pdf", gone[0]), "stale"},
      // A live writer's file here and one in another pid namespace (its lock held).
      {temp("d1", ::getpid()), "live"},
      {locked, "live elsewhere"},
      // Another user's file, when the test can make one.
      {foreign, "theirs"},
      // What is not a regular file.
      {temp("d1", gone[3]), "<dir>"},
      {temp("d1", gone[4]), "-> notes.txt"},
  };
  // insert keeps the left tree's value on a duplicate name; the trees merged below share no names,
  // so the order of arguments does not matter for them.
  const auto merged = [](Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // The same files inside `dir`.
  const auto inside = [](const std::string& dir, const Tree& files) {
    // The directory itself is listed too, since tree_of records directories.
    Tree out{{dir, "<dir>"}};
    for (const auto& [name, content] : files) {
      out[dir + "/" + name] = content;
    }
    return out;
  };
  // Setup closures are copied into the cases; one shared holder lets each setup close the previous
  // case's lock and keeps the current lock open through its run.
  auto held = std::make_shared<HeldLock>();
  // Writes the files, locks `locked` in `dir` and gives `foreign` in `dir` to another user.
  const auto with_writers = [&](Tree files, std::string dir) {
    return [files, dir, held, locked, foreign](Cli& cli, const std::string& base) {
      with_files(files)(cli, base);
      // An empty dir means the work directory itself; the "out" case places the leftovers one
      // level down.
      const fs::path at = dir.empty() ? cli.work_dir() : cli.work_dir() / dir;
      // Each case recreates its files, so a descriptor from an earlier case refers to an older
      // file and is closed first.
      if (held->fd >= 0) ::close(held->fd);
      // A read-only open is enough for flock; O_CLOEXEC keeps the descriptor out of the CLI
      // process started for the run.
      held->fd = ::open((at / locked).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held->fd, 0);
      // An exclusive lock on this open file, which the CLI's own open of the same file cannot take
      // while it is held.
      ASSERT_EQ(::flock(held->fd, LOCK_EX), 0);
      // chown needs root; otherwise foreign keeps the test user's ownership.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown((at / foreign).c_str(), 65534, 65534), 0);
      }
    };
  };
  // With -o out/x.pdf only out is cleaned, so the work directory's stale file remains. Cleanup has
  // already happened when the 404 fails the run, so the failure case still removes the stale file.
  // Writing to standard output has no destination directory, so nothing is removed.
  const std::vector<FlowCase> cases = {
      {.name = "in the current directory",
       .args = download({}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded ./report.pdf (" + kBytes + ")\n",
       .setup = with_writers(merged(stale, others), ""),
       .check = leaves(merged(others, {{"report.pdf", kBody}}))},
      {.name = "only in the target's directory",
       .args = download({"-o", "out/x.pdf"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = "downloaded out/x.pdf (" + kBytes + ")\n",
       .setup = with_writers(merged(merged(stale, others), inside("out", merged(stale, others))),
                             "out"),
       .check = leaves(merged(merged(stale, others),
                              merged(inside("out", others), {{"out/x.pdf", kBody}})))},
      {.name = "also when the download then fails",
       .args = download({}),
       .routes = {{"GET", kDownload, Reply::api_error(404, "NOT_FOUND", "gone")}},
       .requests = {fetched},
       .status = 1,
       .err = "Error: download document `d1`" + kGone,
       .setup = with_writers(merged(stale, others), ""),
       .check = leaves(others)},
      {.name = "not when writing to standard output",
       .args = download({"-o", "-"}),
       .routes = {{"GET", kDownload, file_reply()}},
       .requests = {fetched},
       .out = kBody,
       .err = "wrote " + kBytes + " to stdout\n",
       .setup = with_writers(merged(stale, others), ""),
       .check = leaves(merged(stale, others))},
  };
  run_flow_cases(cases);
}

// The final file must get the mode any new file gets under the current umask, whatever mode its
// temporary file was created with.
TEST(ProjectDocumentDownload, AFinalFileHasTheModeOfAnyNewFile) {
  FakeService service;
  service.on("GET", kDownload, file_reply());
  Cli cli;
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  const auto got = cli.run(download({}));
  ASSERT_EQ(got.status, 0) << got.err;
  // umask can only be read by setting it, so it is set to 0 and restored at once; with a mask of
  // 022 the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((cli.work_dir() / "report.pdf").c_str(), &st), 0);
  // 07777 drops the file-type bits, leaving permission, setuid, setgid and sticky bits for the
  // comparison.
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

// While the body is on its way, the destination directory holds only the temporary file,
// named from the document id made safe and the process id.
TEST(ProjectDocumentDownload, TheTemporaryFileIsNamedFromTheIdAndTheProcess) {
  FakeService service;
  Cli cli;
  std::vector<std::string> seen;
  Reply reply = file_reply();
  // Runs while the request is being served, before any body is sent, so the listing shows the
  // destination directory mid-download; out has already been created by then.
  reply.on_request = [&](const auto&) {
    for (const auto& entry : fs::directory_iterator(cli.work_dir() / "out")) {
      seen.push_back(entry.path().filename().string());
    }
  };
  // The id "a/b c" travels escaped in the path, and the route matches only that escaped form.
  service.on("GET", kDocs + "/a%2Fb%20c/download", reply);
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  const auto got = cli.run(
      {"project", "document", "download", "--project", "p1", "a/b c", "-o", "out/x.pdf"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "downloaded out/x.pdf (" + kBytes + ")\n");
  ASSERT_EQ(seen.size(), 1u);
  // The slash and the space in the id become underscores, giving ".a_b_c.download." followed by
  // the process id.
  EXPECT_TRUE(std::regex_match(seen[0], std::regex(R"(\.a_b_c\.download\.[0-9]+)"))) << seen[0];
  // After success the temporary file is gone and only the final file remains.
  EXPECT_EQ(tree_of(cli), (Tree{{"out", "<dir>"}, {"out/x.pdf", kBody}}));
}

// A file that appears at the target while the body is on its way is kept, not replaced.
TEST(ProjectDocumentDownload, AFileAppearingDuringTheTransferIsKept) {
  FakeService service;
  Cli cli;
  Reply reply = file_reply();
  // Writes the target after the CLI's early existence check but before the body arrives, standing
  // for another program creating the file meanwhile.
  reply.on_request = [&](const auto&) { cli.write_file("out.bin", "theirs"); };
  service.on("GET", kDownload, reply);
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  const auto got = cli.run(download({"-o", "out.bin"}));
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "Error: out.bin already exists; pass --force to overwrite it\n");
  // The late file keeps its content and no temporary file is left.
  EXPECT_EQ(tree_of(cli), (Tree{{"out.bin", "theirs"}}));
}

// A rename that fails (a full disk) keeps the complete download in its temporary file and the
// existing file as it was.
TEST(ProjectDocumentDownload, AFailedMoveKeepsTheDownloadAside) {
  FakeService service;
  service.on("GET", kDownload, file_reply());
  Cli cli;
  cli.login(service.base_url(), kRequestCaseKey, "default", "w-mem");
  cli.write_file("out.bin", "old");
  tessavorin::testing::RunOptions options;
  options.args = download({"--force", "-o", "out.bin"});
  // The environment from rename_fails_onto makes the CLI's rename onto out.bin fail, producing the
  // error text checked below.
  options.env = tessavorin::testing::rename_fails_onto("out.bin");
  const auto got = cli.run_with(options);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err,
            "Error: move the downloaded file into place at out.bin\n\nCaused by:\n"
            "    No space left on device\n");
  const auto tree = tree_of(cli);
  // Exactly two entries: the untouched existing file and the temporary file kept aside.
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.at("out.bin"), "old");
  // The temporary name sorts first: it begins with a dot.
  EXPECT_TRUE(std::regex_match(tree.begin()->first, std::regex(R"(\.d1\.download\.[0-9]+)")));
  // The kept temporary file holds the complete body, not a partial one.
  EXPECT_EQ(tree.begin()->second, kBody);
}

}  // namespace
