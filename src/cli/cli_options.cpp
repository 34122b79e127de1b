/*
 * Turns the argument list into CliOptions and holds the help text. ParseCliOptions reads from left
 * to right, handing options with values to TakeValue or TakeJobs, which may advance its index past
 * a value. Combinations are checked after the loop, so the order of options on the command line
 * does not matter to them. The first problem found ends the parse with a message in error, and
 * options may then be partly filled.
 */
#include "cli_options.h"

#include "archive/wide_text.h"

namespace {

// The value of an option that takes one: "--name=VALUE", "-dVALUE" or the next argument.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::size_t nameLength, std::wstring& value,
               std::string& error, const std::string& what = "a folder") {
  // Refers to the option itself and stays on it when i moves on, so the messages below name the
  // option and not its value.
  const std::string& arg = args[i];
  std::string text;
  if (arg.size() > nameLength) {
    // nameLength is the length of the bare option. With 2, "-dout" and "-d=out" both give "out";
    // with 12, "--extract-to=out" skips the equals sign at index 12.
    text = arg.substr(arg[nameLength] == '=' ? nameLength + 1 : nameLength);
  } else if (i + 1 < args.size()) {
    // i is the caller's loop index, so advancing it keeps the value from being parsed again as a
    // file or an option. The value is taken as it stands, even when it begins with a dash.
    text = args[++i];
  } else {
    error = "option " + arg + " needs " + what;
    return false;
  }
  // Catches "--extract-to=" as well as an empty next argument. An empty folder must not get
  // through, because the checks in ParseCliOptions read an empty string as "option not given".
  if (text.empty()) {
    error = "option " + arg.substr(0, nameLength) + " needs " + what;
    return false;
  }
  value = FromUtf8(text);
  return true;
}

// Searching backwards from position 0 compares at the start alone, so a long argument is not
// scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// -j N, -jN or --jobs=N: a whole number from 1 to kMaxJobs.
bool TakeJobs(const std::vector<std::string>& args, std::size_t& i, std::size_t nameLength, int& jobs,
              std::string& error) {
  const std::string& arg = args[i];
  std::string text;
  if (arg.size() > nameLength) text = arg.substr(arg[nameLength] == '=' ? nameLength + 1 : nameLength);
  else if (i + 1 < args.size()) text = args[++i];
  // At most three digits keeps std::stoi from throwing on text or on a number out of range. Signs
  // and spaces are refused, while leading zeros pass: "007" gives 7.
  const bool digits = !text.empty() && text.size() <= 3 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  // 0 stands for unreadable text and fails the range check below, as a typed "0" does. "300" is
  // read as a number but exceeds kMaxJobs, so it gets the same message.
  jobs = digits ? std::stoi(text) : 0;
  if (jobs >= 1 && jobs <= kMaxJobs) return true;
  error = "option -j needs a number of files from 1 to " + std::to_string(kMaxJobs);
  return false;
}

}  // namespace

// Repeating an option with a value keeps the last one, since each assignment replaces the one
// before. Files are collected in the order given.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names, and after "--" so does everything
    // else, which lets a file name begin with a dash.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(FromUtf8(arg));
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--extract-to" || StartsWith(arg, "--extract-to=")) {
      if (!TakeValue(args, i, 12, options.extractTo, error)) return false;
    } else if (StartsWith(arg, "-d")) {
      if (!TakeValue(args, i, 2, options.destination, error)) return false;
    } else if (arg == "--password-file" || StartsWith(arg, "--password-file=")) {
      if (!TakeValue(args, i, 15, options.passwordFile, error, "a file")) return false;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--carve") {
      options.carve = true;
    } else if (arg == "-m") {
      options.media = true;
    } else if (arg == "-r") {
      options.recursive = true;
    } else if (StartsWith(arg, "--jobs=")) {
      if (!TakeJobs(args, i, 6, options.jobs, error)) return false;
    } else if (StartsWith(arg, "-j")) {
      if (!TakeJobs(args, i, 2, options.jobs, error)) return false;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Help and version skip the checks below, so "--help" works without a file. An unknown option or
  // a missing value has already failed in the loop, even next to --help.
  if (options.help || options.version) return true;
  // Carving needs a folder to save into and takes images, not folders or pictures. -j stays
  // allowed. When several of these conditions fail at once, the missing folder is the one
  // reported.
  if (options.carve && (options.destination.empty() || options.recursive || options.media)) {
    error = options.destination.empty() ? "option --carve needs -d DIR" : "use --carve without -r and -m";
    return false;
  }
  if (!options.extractTo.empty() && !options.destination.empty()) {
    error = "use either -d or --extract-to, not both";
    return false;
  }
  // IsBatch is true for any -j, so even "-j 1" rules out --extract-to.
  if (IsBatch(options) && !options.extractTo.empty()) {
    error = "use --extract-to without -r and -j";
    return false;
  }
  // -m copies pictures next to the saved drawings, so it has no place to write without -d.
  if (options.media && options.destination.empty()) {
    error = "option -m needs -d DIR";
    return false;
  }
  // Tested last, so a wrong combination of options is reported ahead of a missing file.
  if (options.files.empty()) {
    error = options.carve ? "no image to carve" : "no file to repair";
    return false;
  }
  return true;
}

// One literal joined from adjacent strings, so every line needs its own "\n". Descriptions start
// at column 20. The option names are typed by hand, so a change in ParseCliOptions needs the same
// change here.
std::string UsageText() {
  return "Usage: odrevo-cli [-d DIR | --extract-to DIR] [-m] [--json] FILE...\n"
         "       odrevo-cli -r [-j N] [-d DIR [-m]] [--json] FOLDER|FILE...\n"
         "       odrevo-cli --carve [-j N] [--json] -d DIR IMAGE|DEVICE...\n"
         "Rescues the contents of damaged OpenDocument files: drawings, text documents,\n"
         "spreadsheets and presentations (.odg .odt .ods .odp, and the templates .otg .ott\n"
         ".ots .otp); each comes back as its own kind.\n"
         "\n"
         "  --extract-to DIR  leave each file's salvaged entries in DIR, one folder per file\n"
         "                    named after the file and its place on the command line\n"
         "                    (drawing.odg0, ...); nothing already in DIR is deleted or\n"
         "                    overwritten\n"
         "  -d DIR            save each repaired drawing in DIR as ODREP_<name>; an ODREP_\n"
         "                    file of the same name in it is replaced\n"
         "                    unless it is one of the files being repaired\n"
         "  --password-file FILE\n"
         "                    the password of password-protected files, on the first line\n"
         "                    of FILE; each is opened with it, rescued, and saved protected\n"
         "                    again with the same password. Without it odrevo-cli asks on\n"
         "                    the terminal (where there is one); with no password their\n"
         "                    encrypted parts are kept as they are\n"
         "  -m                with -d, also copy each drawing's pictures into\n"
         "                    DIR/<name>_MediaContent\n"
         "  --json            print one JSON object per file on stdout instead of the log:\n"
         "                    file, outcome, entries_found, entries_written,\n"
         "                    placeholders_written, parts_mended, resyncs, bits_restored,\n"
         "                    parts_damaged, parts_lost, encrypted, output_archive,\n"
         "                    reason, entries_left_out\n"
         "  -r                repair every OpenDocument file (.odg, .odt, .ods, .odp and\n"
         "                    their templates, any letter case) below each FOLDER;\n"
         "                    symbolic links below it are not followed. With -d, each\n"
         "                    FOLDER's tree is mirrored in DIR (DIR/<folder name>/...), so\n"
         "                    drawings of one name never meet; DIR itself is not searched\n"
         "  -j N              repair N files at once (default 1), each in its own folder;\n"
         "                    the log and the reports keep the order of the files\n"
         "  --carve           find the OpenDocument files inside each disk image, partition\n"
         "                    or device (read only) whose file system is lost, repair each\n"
         "                    and save it in DIR as <title>.<ext>, or <byte offset>.<ext>\n"
         "                    when it has no title; nothing in DIR is replaced (a taken\n"
         "                    name is numbered), and a DIR on the device being carved is\n"
         "                    refused. With --json each document's object also tells its\n"
         "                    image, offset, length, pieces, type, ended_by and\n"
         "                    entries_unproven (entries cut by foreign data that could not\n"
         "                    be put together)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "A DIR of -d or --extract-to that does not exist is made, with the folders above it.\n"
         "Without -d or --extract-to the files are only tried: their entries are salvaged into a\n"
         "private temporary folder that is removed at the end.\n"
         "With -d, a drawing whose name was already saved in this run is saved as\n"
         "ODREP_<name> (2).odg, (3), ...\n"
         "With -r or -j each file is repaired and saved on its own, its lines written together,\n"
         "and a last line (with --json a last object, \"summary\") counts the files repaired,\n"
         "saved, not saved, failed and stopped.\n"
         "Ctrl-C, SIGTERM and SIGHUP stop the repair (or the save) after the file being\n"
         "handled; the files not reached are reported, and nothing half written is left.\n"
         "Exit status: 0 when every file was repaired (and, with -d, saved), 1 when any could\n"
         "not be opened, yielded nothing or could not be saved whole, 2 for a usage error,\n"
         "128 + the signal when a stop came before all was done. With --carve, 0 when documents\n"
         "were found and every one was saved, 1 when none was found or any was not saved.\n";
}
