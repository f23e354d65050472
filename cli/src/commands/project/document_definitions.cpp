// The definitions of the `project document` subcommands.

#include <cstdint>
#include <string_view>

#include "commands/project/document_command.hpp"
#include "tree/paging_args.hpp"
#include "tree/text_parsers.hpp"
#include "tree/wait_args.hpp"
#include "tree/workspace_arg.hpp"

namespace tessavorin {

namespace {

using args::Arg;
using args::Command;

// The defaults of `import`, as the engine reads them: shown in help and parsed as if typed when
// the option is left out. `--max-files`: most files one invocation may import; `--timeout`:
// seconds to keep polling with `--wait`.
constexpr std::string_view kDefaultImportMaxFiles = "500";
// Kept as text because the parser reads the default as if it had been typed; the numbers match
// Import's member defaults, but conversion always reads the parsed value.
constexpr std::string_view kDefaultImportTimeoutSecs = "600";

// Every subcommand begins with these two; `--project` gets each subcommand's own help.
constexpr Arg kWorkspaceArg = workspace_arg<"Workspace id that owns the project">();
// It has no help of its own; calling `.help` on this constant yields a new Arg, so each subcommand
// gives `--project` its own text.
constexpr Arg kProjectArg = Arg::option("project").required();

// Shared by `get`, `reload` and `download`: a single required value with no trimming parser, so it
// is kept as typed.
constexpr Arg kDocumentIdArg =
    Arg::positional("document_id").value_name("DOCUMENT_ID").required().help("Document id");

// `item_ids` takes several values in order; `--max-files` is only parsed here, and the limit is
// checked after folder expansion in run_document_import. The wait and timeout args are shared, and
// only the timeout default is set here.
constexpr Arg kImportArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project to import into"),
    Arg::positional("item_ids")
        .value_name("ITEM_ID")
        .required()
        .append()
        .help("Library item ids. Folder ids require `--recursive`"),
    Arg::flag("recursive").help("Expand folder ids into every file in their subtree"),
    Arg::option("max_files")
        .parser(args::integer<std::uint64_t>())
        .default_value(kDefaultImportMaxFiles)
        .help("Most files one invocation may import")
        .long_help("Most files one invocation may import.\n\nChecked after expansion; exceeding "
                   "it imports nothing."),
    kWaitArg.help("Poll until every imported document finishes processing"),
    kTimeoutArg
        .default_value(kDefaultImportTimeoutSecs)
        .help("Seconds to keep polling. Only meaningful with `--wait`")
        .long_help("Seconds to keep polling. Only meaningful with `--wait`.\n\nGiving up does "
                   "not cancel the import; it carries on server-side."),
};

// `name_fuzzy` is the id conversion reads, while the command line spells it `--name`; page size
// and continuation token come from the shared paging args.
constexpr Arg kListArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project whose documents to list"),
    kPageSizeArg,
    kContinuationTokenArg,
    Arg::option("name_fuzzy")
        .long_name("name")
        .help("Fuzzy filter by document name (partial match)"),
};

// `get` and `reload` name one document.
constexpr Arg kOneDocumentArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project containing the document"),
    kDocumentIdArg,
};

// `--output` has no default: when it is left out the command value holds no output, and
// DownloadSink::open receives that.
constexpr Arg kDownloadArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project containing the document"),
    kDocumentIdArg,
    Arg::option("output")
        .short_name('o')
        .value_name("PATH")
        .help("Where to write it: a file path, a directory, or `-` for stdout"),
    Arg::flag("force").help("Overwrite the destination if it already exists"),
};

// Only `inspect` limits the count and trims its ids; `delete` below takes any number of ids,
// untrimmed.
constexpr Arg kInspectArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project containing the documents"),
    Arg::positional("document_ids")
        .value_name("DOCUMENT_ID")
        .required()
        .values(1, 100)
        .parser(args::with<parse_trimmed_text>())
        .help("Document ids to inspect (1\u2013100)"),
};

// There is no confirmation option; the only check on the ids is that at least one is given.
constexpr Arg kDeleteArgs[] = {
    kWorkspaceArg,
    kProjectArg.help("Project to remove the documents from"),
    Arg::positional("document_ids")
        .value_name("DOCUMENT_ID")
        .required()
        .append()
        .help("Document ids to remove"),
};

// Each name here must equal a string compared in project_document_command_from_arg_matches, or
// parsing succeeds and conversion rejects it as unrecognized.
constexpr Command kSubcommands[] = {
    Command("import")
        .about("Import Library files into a project")
        .long_about("Import Library files into a project.\n\nFiles must already exist in the "
                    "Library. A folder id is rejected unless `--recursive` is set. Importing is "
                    "asynchronous: the command returns as soon as the server accepts the batch "
                    "unless `--wait` is given.")
        .args(kImportArgs),
    Command("list").about("List the documents in a project").args(kListArgs),
    Command("get")
        .about("Get a single document, including its processing status")
        .args(kOneDocumentArgs),
    Command("download")
        .about("Download a document's original file")
        .long_about("Download a document's original file.\n\nWrites to the name the server "
                    "reports, in the current directory, unless `--output` says otherwise. "
                    "`--output -` streams to stdout, which is what to use when piping.\n\nAn "
                    "existing file is never overwritten without `--force`.")
        .args(kDownloadArgs),
    Command("inspect")
        .about("Show low-level processing details for documents: parsed worksheets, generated "
               "artifacts, the pipeline that ran")
        .long_about("Show low-level processing details for documents: parsed worksheets, "
                    "generated artifacts, the pipeline that ran.\n\nFields ending in `_s3_url` / "
                    "`_s3_uri`, and `persist_path`, are pre-signed storage links that work for "
                    "anyone holding them until they expire; treat the output as a credential. "
                    "Documents in `error` status are left out of the response by the server, and "
                    "the ids missing from it are named on stderr.")
        .args(kInspectArgs),
    Command("reload")
        .about("Process a failed document again")
        .long_about("Process a failed document again.\n\nOnly a document whose status is "
                    "`error` can be reloaded. It keeps its id, returns to `pending`, and is "
                    "processed in the background like an import; follow it with `document get`. "
                    "A retry is not charged again.")
        .args(kOneDocumentArgs),
    Command("delete")
        .about("Remove documents from a project")
        .long_about("Remove documents from a project.\n\nThis cannot be undone: the indexed "
                    "content and every memory derived from these documents is permanently "
                    "removed. There is no confirmation prompt. The Library files they came from "
                    "are left untouched.")
        .args(kDeleteArgs),
};

constexpr Command kDocument = args::group("document").subcommands(kSubcommands);

}  // namespace

// Returns a reference to a namespace-scope constant, so it stays valid for the life of the
// program.
const args::Command& build_project_document_commands() { return kDocument; }

}  // namespace tessavorin
