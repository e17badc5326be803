#include "replicates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "e2e.h"
#include "engine_options.h"

namespace {

using namespace std::string_literals;

element_names names_of(std::vector<std::string> slots) { return element_names{std::move(slots)}; }

struct read_outcome {
  int32_t status = -1;
  std::string out;
  std::vector<distance_matrix> replicates;
};

// Without `refuse` the function passed on is empty, so such a test meets the reader's own checks
// alone.
read_outcome read_text(const std::string& text, const element_names& names,
                       const matrix_refusal& refuse = {}) {
  temp_dir dir;
  dir.write("r.txt", text);
  read_outcome result;
  testing::internal::CaptureStdout();
  result.status =
      read_replicates(dir.file("r.txt"), names, max_name_length, refuse, result.replicates);
  std::fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

// The distances are A-B 1, A-C 2 and B-C 3. The text ends with a line break, so further matrices
// can be appended to it to make one file.
const std::string abc = "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n";

TEST(read_replicates, refuses_what_does_not_match_the_matrix_file) {
  struct bad_case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string prefix = "Error: the replicates file ";
  const bad_case cases[] = {
      {"no matrix", "", "holds 0 matrices; at least 2 are needed!\n"},
      {"one matrix", abc, "holds 1 matrix; at least 2 are needed!\n"},
      {"another dimension", abc + "2\nA 0 1\nB 1 0\n",
       "replicate 2: Error: the matrix dimension is 2, not 3 as in the matrix file!\n"},
      // Judged before any memory is asked for, however large.
      {"another dimension, beyond 64 bits", abc + "+99999999999999999999\nA",
       "replicate 2: Error: the matrix dimension is +99999999999999999999, not 3 as in the "
       "matrix file!\n"},
      {"another dimension, beyond 32 bits", abc + "3000000000\nA",
       "replicate 2: Error: the matrix dimension is 3000000000, not 3 as in the matrix file!\n"},
      {"a dimension below 2", abc + "-1\nA",
       "replicate 2: Error: the matrix dimension is -1, not 3 as in the matrix file!\n"},
      {"a byte-order mark cut short", abc + "\xEF\xBB" + abc,
       "replicate 2: Error: the matrix dimension is not correct!\n"},
      {"another name", abc + abc + "3\nA 0 1 2\nX 1 0 3\nC 2 3 0\n",
       "replicate 3: Error: the name X in line 2 is not one of the matrix file's names!\n"},
      // The whole name, not the name printing would stop at.
      {"a name with a zero byte", abc + "3\nA 0 1 2\nB\0x 1 0 3\nC 2 3 0\n"s,
       "replicate 2: Error: the name B\\0x in line 2 is not one of the matrix file's names!\n"},
      {"a name twice", abc + "3\nA 0 1 2\nB 1 0 3\nA 2 3 0\n",
       "replicate 2: Error: the name A in line 3 stands more often than in the matrix file, which "
       "holds it once!\n"},
      {"a defect of the reader", abc + "3\nA 0 1 2\nB 1 0 3\nC 2 3\n",
       "replicate 2: Problems by reading the matrix: line 3 column 3!\n"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    const read_outcome r = read_text(c.text, names_of({"A", "B", "C"}));
    EXPECT_EQ(r.status, 1);
    if (c.message.rfind("replicate", 0) == 0) {
      EXPECT_EQ(r.out, c.message);
    } else {
      // The file's name stands between the two.
      EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.message.size())), c.message);
    }
  }
  // The program's own refusal, with the replicate's number before it.
  const read_outcome refused = read_text(abc + abc, names_of({"A", "B", "C"}),
                                         [](const distance_matrix&, const std::string& p) {
                                           std::printf("%sno!\n", p.c_str());
                                           return !p.empty();
                                         });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "replicate 1: no!\n");
  // A directory opens where the C library lets it, but does not read.
  temp_dir dir;
  testing::internal::CaptureStdout();
  std::vector<distance_matrix> replicates;
  EXPECT_EQ(read_replicates(dir.path(), names_of({"A", "B", "C"}), max_name_length, {}, replicates),
            1);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("holds 0 matrices"), std::string::npos) << out;
  EXPECT_NE(out.find(dir.path()), std::string::npos) << out;
}

// Files joined with cat keep the byte-order mark each began with.
TEST(read_replicates, a_mark_before_each_matrix_is_passed_over) {
  const std::string mark = "\xEF\xBB\xBF";
  const read_outcome r = read_text(mark + abc + mark + abc + "\n" + mark + "\n" + abc + mark,
                                   names_of({"A", "B", "C"}));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.replicates.size(), 3u);
}

TEST(read_replicates, rows_are_matched_by_name) {
  // The second replicate lists C, A, B; its upper triangle alone counts.
  const read_outcome r =
      read_text(abc + "\n\n3\nC 0 5 6\nA 99 0 4\nB 99 99 0\n", names_of({"A", "B", "C"}));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.replicates.size(), 2u);
  EXPECT_EQ(r.replicates[0].values, (std::vector<double>{0, 1, 2, 1, 0, 3, 2, 3, 0}));
  // A-B 4, A-C 5, B-C 6.
  EXPECT_EQ(r.replicates[1].at(0, 1), 4.0);
  // Row A of the file holds 99 for this pair; the 5 comes from row C, which stands above the
  // file's own diagonal.
  EXPECT_EQ(r.replicates[1].at(0, 2), 5.0);
  EXPECT_EQ(r.replicates[1].at(1, 2), 6.0);
  // A name twice in the matrix file: the kth of it matched to the kth.
  const read_outcome twice = read_text(
      "3\nA 0 1 2\nB 1 0 3\nA 2 3 0\n3\nB 0 7 8\nA 7 0 9\nA 8 9 0\n", names_of({"A", "B", "A"}));
  ASSERT_EQ(twice.status, 0) << twice.out;
  EXPECT_EQ(twice.replicates[1].at(0, 1), 7.0);  // first A - B
  EXPECT_EQ(twice.replicates[1].at(0, 2), 9.0);  // first A - second A
  EXPECT_EQ(twice.replicates[1].at(1, 2), 8.0);  // B - second A
}

TEST(for_each_replicate, the_same_results_whatever_the_threads_and_shares) {
  const size_t count = 40;
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    engine_settings settings;
    settings.threads = threads;
    settings.memory_limit = 800;
    // Each replicate, on its share or run again, keeps the time limit, the
    // run's deadline and the interruption.
    settings.time_limit = 7.5;
    settings.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    std::vector<double> out(count, -1.0);
    std::atomic<int> most_threads{0};
    const std::vector<size_t> done =
        for_each_replicate(count, settings, [&](size_t r, const engine_settings& s) {
          EXPECT_EQ(s.time_limit, 7.5);
          EXPECT_EQ(s.deadline, settings.deadline);
          EXPECT_EQ(s.interrupted, interruption_guard::interrupted());
          // Every fourth replicate needs more than a share: it runs again alone.
          if (r % 4 == 0 && s.memory_limit < 800 && threads > 1)
            throw memory_limit_exceeded(s.memory_limit);
          if (s.memory_limit == 800) {
            most_threads = s.threads;
          } else {
            EXPECT_EQ(s.threads, 1);
            EXPECT_LE(s.memory_limit * static_cast<uint64_t>(threads), 800u);
          }
          out[r] = static_cast<double>(r) * 0.5;
          return r % 3 == 0;  // stopped by its own limit: done all the same
        });
    EXPECT_EQ(done.size(), count);
    for (size_t r = 0; r < count; ++r) EXPECT_EQ(out[r], static_cast<double>(r) * 0.5);
    if (threads > 1) {
      EXPECT_EQ(most_threads.load(), threads);
    }
  }
  engine_settings small;
  small.memory_limit = 100;
  EXPECT_THROW(for_each_replicate(3, small,
                                  [](size_t, const engine_settings& s) -> bool {
                                    throw memory_limit_exceeded(s.memory_limit);
                                  }),
               memory_limit_exceeded);
}

// The run's stop, by its deadline or by the first Ctrl-C, which is in
// force while the replicates run: no replicate begins after it, and one it
// stopped (or whose sum threw calculation_stopped) is not done; one that
// ended whole is, and so are those before. In a child process of its own,
// whose flag the signal sets for good.
TEST(for_each_replicate, the_run_stop_keeps_the_replicates_done) {
  engine_settings past;
  past.deadline = std::chrono::steady_clock::now();
  size_t begun = 0;
  EXPECT_TRUE(for_each_replicate(4, past, [&](size_t, const engine_settings&) {
                ++begun;
                return false;
              }).empty());
  EXPECT_EQ(begun, 0u);
  struct stop_case {
    const char* name;
    int stopped_at;  // the replicate during which Ctrl-C comes
    bool whole;      // it ends whole all the same
    bool throws;     // its sum throws calculation_stopped
    std::vector<size_t> done;
  };
  const stop_case cases[] = {{"stopped", 2, false, false, {0, 1}},
                             {"ends whole", 2, true, false, {0, 1, 2}},
                             {"throws", 3, false, true, {0, 1, 2}},
                             {"first", 0, false, false, {}}};
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          // Taken as at a terminal, even where the tests ignore Ctrl-C.
          std::signal(SIGINT, SIG_DFL);
          install_signal_handlers();
          engine_settings settings;
          std::vector<size_t> begun_ones;
          const std::vector<size_t> done =
              for_each_replicate(6, settings, [&](size_t r, const engine_settings& s) {
                begun_ones.push_back(r);
                if (static_cast<int>(r) != c.stopped_at) return false;
                std::raise(SIGINT);
                if (!s.interrupted->load()) std::exit(3);
                if (c.throws) throw calculation_stopped();
                return !c.whole;
              });
          const size_t last = static_cast<size_t>(c.stopped_at);
          std::exit(done == c.done && begun_ones.size() == last + 1 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
