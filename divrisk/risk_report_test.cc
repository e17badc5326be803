/*
 * Checks how names that hold a blank are written by the ranking, the plan's console text and both
 * report files. The result and the plan are filled in by hand, so no calculation is involved and
 * every printed number can be followed from the values set here.
 */
#include "risk_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "conservation_plan.h"
#include "e2e.h"
#include "matrix_file.h"
#include "plan_report.h"

namespace {

// Two elements whose names hold a blank: the ranking, the plan on the
// console and both reports write them in quotes, in a list too.
TEST(risk_reports, a_name_with_a_blank_stands_in_quotes) {
  element_names names;
  names.slots = {"Red Poll", "Black Poll"};
  risk_result result;
  // The expected potentials are z times D: 0.5 * 2 = 1, or 50 percent of E, and 0.25 * 1 = 0.25,
  // or 12.5 percent.
  result.expected = 2.0;
  result.loss = {0.5, 0.25};
  result.if_kept = {3.0, 2.0};
  result.if_lost = {1.0, 1.0};
  result.marginal = {2.0, 1.0};
  result.marginal_error = {0.0, 0.0};
  EXPECT_EQ(printed([&] { print_risk_ranking(result, names); }),
            "Conservation potential, highest first (z: probability of loss, D: marginal "
            "diversity, CP: conservation potential):\n"
            "\"Red Poll\": z = 0.500000, D = 2.000000, CP = 1.000000 or 50.00 percent\n"
            "\"Black Poll\": z = 0.250000, D = 1.000000, CP = 0.250000 or 12.50 percent\n");

  conservation_plan plan;
  plan.start = 2.0;
  plan.at_risk = true;
  // One step protects element 0 and leaves element 1, which gives both the name in a step and the
  // name in a list.
  plan.steps = {{0, 0.5, 1.0, 1.0, 3.0, 1.0, {1}}};
  plan.left = 0.0;
  plan_rules rules;
  rules.cost = {1.0, 2.0};
  rules.budget = 1.0;
  const std::string console = printed([&] { print_plan(plan, names, rules, 4.0); });
  EXPECT_NE(console.find("\n1. \"Red Poll\": z = 0.500000, cost = 1.000000"), std::string::npos)
      << console;
  EXPECT_NE(console.find("left: \"Black Poll\"\n"), std::string::npos) << console;

  temp_dir dir;
  // Run inside `printed` so that the messages about saved files stay out of the test's own output.
  printed([&] {
    EXPECT_EQ(write_risk_report(result, names, dir.file("r.tsv").c_str()), 0);
    EXPECT_EQ(write_plan_report(plan, names, rules, 4.0, dir.file("plan.tsv")), 0);
  });
  const std::string risks = dir.read("r.tsv").value_or("");
  // Skips the header. For a file that could not be read, npos + 1 is 0, and the empty text simply
  // fails the comparison.
  EXPECT_EQ(risks.substr(risks.find('\n') + 1),
            "\"Red Poll\"\t0.500000\t3.000000\t1.000000\t2.000000\t1.000000\t50.000000\n"
            "\"Black Poll\"\t0.250000\t2.000000\t1.000000\t1.000000\t0.250000\t12.500000\n");
  const std::string steps = dir.read("plan.tsv").value_or("");
  // The 75 is the step's 3 in percent of the 4.0 passed in. The list's name is quoted as an item,
  // then the whole field is quoted again with its inner quotes doubled, hence three in a row.
  EXPECT_EQ(steps.substr(steps.rfind("\n1\t")),
            "\n1\t\"Red Poll\"\t0.500000\t1.000000\t1.000000\t3.000000\t75.000000\t1.000000\t"
            "\"\"\"Black Poll\"\"\"\n");
}

}  // namespace
