/*
 * Checks how a command line is split into options, their values and the words left over, and what
 * is reported when it is refused. The table tests hand word lists to parse, which builds an argv,
 * runs parse_options on the made-up program below and copies out what is left. The later tests
 * take parsed options further, into the check that one option needs another and into the engine's
 * settings. The last test is apart from the command line: it exercises the accounting of
 * memory_budget.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_options.h"
#include "engine_settings.h"
#include "machine_facts.h"

namespace {

// Holds one option of each kind, so that the tests reach all three: no value, a value that may be
// left out, and a value that must come. The extra true on memory marks the option that may be
// repeated, with the last one counting.
const program_info info{"prog",
                        "[FILE]",
                        "Does things.",
                        {{"exact", option_value::none, "", "exact"},
                         {"svg", option_value::optional, "FILE", "chart"},
                         {"memory", option_value::required, "SIZE", "limit", true}}};

// rest holds copies as strings, because the words that argv pointed to end when parse returns.
struct parse_result {
  int32_t outcome;
  parsed_options options;
  std::vector<std::string> rest;
};

// Takes the words without the program's name and puts that in front itself, so a row in a table
// lists just what a user would type after it.
parse_result parse(std::vector<std::string> words) {
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  // The pointers are taken after the insertion above, which may move the strings; adding a word
  // after this loop could leave argv pointing at freed memory.
  for (std::string& w : words) argv.push_back(w.data());
  // The closing null is what main's argv has too; it is not counted in the argc passed below,
  // which is words.size().
  argv.push_back(nullptr);
  parse_result r;
  // Help, version and error texts go to these captures and are dropped, so that they do not mix
  // with the test's own output. A test that wants the text has to call parse_options itself.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  r.outcome = parse_options(static_cast<int>(words.size()), argv.data(), info, r.options);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // Starts at 1 because argv()[0] is the program's name.
  for (int k = 1; k < r.options.argc(); ++k) r.rest.emplace_back(r.options.argv()[k]);
  if (r.outcome == options_ok) {
    // What parsing leaves must again end in a null, as a main's argv does, since programs are
    // handed this shortened list in place of the original.
    EXPECT_EQ(r.options.argv()[r.options.argc()], nullptr);
  }
  return r;
}

// Each row gives the words, the outcome and, for a successful parse, the words that must remain in
// order.
TEST(options, split_the_command_line) {
  struct row {
    std::vector<std::string> words;
    int32_t outcome;
    std::vector<std::string> rest;
  };
  // The rows pin down how the kinds differ: --memory takes the next word as its value, --svg takes
  // one only after an equals sign. A known option after a file name is refused, while an unknown
  // word there stays as a name. A double dash before the names ends the options and is dropped;
  // one after a name, or a second one, is kept.
  const row rows[] = {
      {{}, options_ok, {}},
      {{"m.txt"}, options_ok, {"m.txt"}},
      {{"--exact", "m.txt", "x"}, options_ok, {"m.txt", "x"}},  // options end at a file
      {{"--exact", "m.txt", "--svg"}, options_failed, {}},      // and none may follow it
      {{"m.txt", "x", "--memory=4G"}, options_failed, {}},
      {{"m.txt", "--help"}, options_failed, {}},
      {{"m.txt", "--nope", "-x", "-4"}, options_ok, {"m.txt", "--nope", "-x", "-4"}},
      {{"m.txt", "--", "--exact"}, options_ok, {"m.txt", "--", "--exact"}},
      {{"--", "m.txt", "--exact"}, options_ok, {"m.txt", "--exact"}},
      {{"--svg", "c.svg", "m.txt"}, options_failed, {}},  // --svg=c.svg was meant
      {{"--svg", "m.txt"}, options_ok, {"m.txt"}},
      {{"--svg", "--exact", "c.svg", "m.txt"}, options_ok, {"c.svg", "m.txt"}},
      {{"--svg=c.svg", "a", "b"}, options_ok, {"a", "b"}},
      {{"--svg", "--", "c.svg", "m.txt"}, options_ok, {"c.svg", "m.txt"}},
      {{"--", "--exact"}, options_ok, {"--exact"}},
      {{"--exact", "--", "--", "x"}, options_ok, {"--", "x"}},
      {{"-", "m.txt"}, options_ok, {"-", "m.txt"}},  // not an option: a name
      {{"--memory", "4G", "m.txt"}, options_ok, {"m.txt"}},
      {{"--memory=4G", "--svg=a b.svg"}, options_ok, {}},
      {{"--nope", "m.txt"}, options_failed, {}},
      {{"--exact=yes"}, options_failed, {}},
      {{"--memory"}, options_failed, {}},
      {{"--help=x"}, options_failed, {}},
      {{"--help", "--nope"}, options_failed, {}},
      {{"--version", "m.txt"}, options_answered, {}},
      {{"--exact", "--help"}, options_answered, {}},
  };
  for (const row& r : rows) {
    // The trace puts the row's words into a failure message; without it a failure would give only
    // the line of the check, which all rows share.
    std::string joined;
    for (const auto& w : r.words) joined += w + " ";
    SCOPED_TRACE(joined);
    const parse_result got = parse(r.words);
    EXPECT_EQ(got.outcome, r.outcome);
    // The rows that fail or are answered leave rest empty as a filler, so there is nothing to
    // compare for them.
    if (r.outcome == options_ok) {
      EXPECT_EQ(got.rest, r.rest);
    }
  }
}

TEST(options, values) {
  parse_result got = parse({"--exact", "--svg", "--memory", "1K", "f"});
  ASSERT_EQ(got.outcome, options_ok);
  EXPECT_TRUE(got.options.has("exact"));
  EXPECT_TRUE(got.options.has("svg"));
  // An option given without its optional value is present but has no value, so has and value must
  // be asked separately.
  EXPECT_EQ(got.options.value("svg"), std::nullopt);
  EXPECT_EQ(got.options.value("memory"), std::optional<std::string>("1K"));
  got = parse({"--memory=1K", "--memory", "2K", "f"});  // the last one counts
  ASSERT_EQ(got.outcome, options_ok);
  EXPECT_EQ(got.options.value("memory"), std::optional<std::string>("2K"));
  // The second parse fills a new parsed_options, so the --exact of the first must not show here.
  EXPECT_FALSE(got.options.has("exact"));
}

// An option given twice is refused, whichever value it had, unless its last
// counts; the help says which do.
TEST(options, twice_is_refused_but_where_the_last_counts) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--svg=", "--svg=b.svg", "f"}, {"--svg", "--svg", "f"}, {"--exact", "--exact", "f"}}) {
    // The argv is built here and not by parse, because parse throws away the error text that this
    // test compares.
    std::vector<std::string> args = {"prog"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : args) argv.push_back(w.data());
    parsed_options options;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), info, options),
              options_failed);
    // Cuts the word at its equals sign: "--svg=" gives "--svg". For "--exact" find returns npos,
    // and substr then takes the whole word.
    const std::string name = words[0].substr(0, words[0].find('='));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: option '" + name +
                  "' given twice: it is taken once\n"
                  "Usage: prog [OPTION]... [FILE]\n"
                  "Try 'prog --help' for more information.\n");
  }
  std::string help_word = "--help";
  std::vector<char*> argv = {const_cast<char*>("prog"), help_word.data()};
  parsed_options options;
  testing::internal::CaptureStdout();
  EXPECT_EQ(parse_options(2, argv.data(), info, options), options_answered);
  // The newline in front ties the sentence to the start of a line, and the sentence names --memory
  // alone because it is the one option marked as repeatable.
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "\nAn option given twice is refused, except --memory: the last one counts.\n"),
            std::string::npos);
}

TEST(options, one_that_needs_another_is_refused_without_it) {
  struct row {
    std::vector<std::string> words;
    // The needed options are named without their dashes; the message adds them.
    std::vector<const char*> needed;
    const char* err;
  };
  const row rows[] = {
      {{"--svg", "f"}, {"exact"}, "prog: --svg needs --exact\n"},
      {{"--svg", "--exact", "f"}, {"exact"}, ""},
      {{"--svg", "f"}, {"exact", "memory"}, "prog: --svg needs --exact and --memory\n"},
      {{"--memory=1K", "--svg", "f"}, {"exact", "memory"}, "prog: --svg needs --exact\n"},
      {{"f"}, {"exact"}, ""},  // without the option, nothing is needed
  };
  for (const row& r : rows) {
    parse_result got = parse(r.words);
    ASSERT_EQ(got.outcome, options_ok);
    // Capturing starts after parse has returned, since parse captures the same stream and
    // GoogleTest allows one capture of a stream at a time.
    testing::internal::CaptureStderr();
    // The expected status follows from the expected message: none means 0, any text means 1.
    EXPECT_EQ(refuse_without(info, got.options, "svg", r.needed), *r.err == '\0' ? 0 : 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // Keeps the first line with its newline, so usage lines after it do not matter. For an empty
    // text find gives npos, npos + 1 wraps to 0, and the result is empty as well.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), r.err);
  }
}

TEST(options, engine_settings_from_the_command_line) {
  // The program has no options of its own, so whatever is accepted below comes from
  // add_engine_options.
  program_info engine{"prog", "[FILE]", "", {}};
  add_engine_options(engine);
  // Returns the status of read_engine_settings with its error text, and changes the caller's
  // settings in place; the calls below therefore build on one another.
  const auto read = [&](std::vector<std::string> words, engine_settings& settings) {
    words.insert(words.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    parsed_options options;
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), engine, options),
              options_ok);
    testing::internal::CaptureStderr();
    const int32_t status = read_engine_settings(engine, options, settings);
    const std::string err = testing::internal::GetCapturedStderr();
    return std::make_pair(status, err);
  };
  engine_settings settings = default_engine_settings();
  // The processors this process may use, as --help says.
  EXPECT_EQ(settings.threads, machine_defaults_at_start().threads);
  EXPECT_GE(settings.memory_limit, uint64_t{1} << 20);
  EXPECT_EQ(read({"--memory=2G", "--threads=3"}, settings).first, 0);
  // 2G is counted in powers of two: 2 * 2^30 = 2147483648 bytes.
  EXPECT_EQ(settings.memory_limit, uint64_t{2} << 30);
  EXPECT_EQ(settings.threads, 3);
  const auto [status, err] = read({"--threads=0"}, settings);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "prog: invalid number of threads '0' for --threads (1 to 1024)\n"
            "Usage: prog [OPTION]... [FILE]\n"
            "Try 'prog --help' for more information.\n");
  EXPECT_EQ(read({"--memory=lots"}, settings).first, 1);
}

// A charge may fill the budget exactly but not pass it: 60 + 41 = 101 is over 100 and throws, and
// the refused 41 must not be counted, so used stays 60. Then 60 + 40 = 100 fits.
TEST(options, budget_stops_before_the_limit) {
  memory_budget budget(100);
  budget.charge(60);
  EXPECT_THROW(budget.charge(41), memory_limit_exceeded);
  EXPECT_EQ(budget.used(), 60u);
  budget.charge(40);
  budget.release(100);
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
