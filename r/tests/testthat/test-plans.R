# The conservation plan, its costs and budget, and probabilities given as
# ranges: the same doubles as divrisk's own functions, the same text as its
# plan file, and the checks of what the calls take.

# The bundled example's figures as the driver wrote them: the matrix, the
# risks, their costs and the ranges, each as the very doubles divrisk read.
breeds_inputs <- function(f) {
  names <- f$breeds12.names
  list(d = example_matrix(f, "breeds12"),
       risk = setNames(as.numeric(f$divrisk.loss), names),
       # Holstein, never at risk, has no cost.
       costs = setNames(as.numeric(f$divrisk.budget.costs), names)[names != "Holstein"],
       ranges = data.frame(low = as.numeric(f$divrisk.ranges.low),
                           high = as.numeric(f$divrisk.ranges.high), row.names = names))
}

test_that("the plan, with costs and a budget, and over ranges is divrisk's", {
  f <- program_figures()
  x <- breeds_inputs(f)
  seed <- divsuite:::.suite_defaults()$seed
  plans <- list(plan = conservation_plan(x$d, x$risk),
                budget = conservation_plan(x$d, x$risk, x$costs, budget = 100),
                ranges = conservation_plan(x$d, x$ranges, seed = seed))
  for (kind in names(plans)) {
    p <- plans[[kind]]
    key <- function(figure) f[[paste0("divrisk.", kind, ".", figure)]]
    expect_identical(p$steps$element, f$breeds12.names[as.numeric(key("element")) + 1],
                     label = kind)
    expect_identical(bits(p$start), key("start"), label = kind)
    columns <- c(loss = "loss_probability", gain = "gain", expected = "expected",
                 cumulated_cost = "cumulated_cost")
    # Without costs each step counts 1, which the plan does not show as a cost.
    if (kind == "budget") columns <- c(columns, cost = "cost")
    for (figure in names(columns)) {
      expect_identical(bits(p$steps[[columns[[figure]]]]), key(figure),
                       label = paste(kind, figure))
    }
  }
  b <- plans$budget
  expect_identical(bits(b$left), f$divrisk.budget.left)
  expect_identical(bits(b$ranking_spent$expected), f$divrisk.budget.ranking_expected)
  expect_identical(b$best$elements,
                   f$breeds12.names[as.numeric(f$divrisk.budget.best.elements) + 1])
  expect_identical(bits(b$best$expected), f$divrisk.budget.best.expected)
  expect_identical(bits(b$best$greedy_expected), f$divrisk.budget.best.greedy_expected)
  # The draws: over the ranking's table, and the plan's same start.
  e <- expected_diversity(x$d, x$ranges, seed = seed)$elements
  expect_identical(bits(e$potential), f$divrisk.ranges.potential)
  draws <- c(potential_low = "low", potential_high = "high", best_rank = "best_rank",
             worst_rank = "worst_rank", first_share = "first_share")
  for (column in names(draws)) {
    expect_identical(bits(as.double(e[[column]])), f[[paste0("divrisk.ranges.draws.",
                                                             draws[[column]])]], label = column)
  }
  expect_identical(bits(plans$ranges$same_start_share), f$divrisk.ranges.draws.same_start_share)
  expect_identical(plans$ranges$same_start, plans$ranges$steps$element[1:3])
})

test_that("the plan prints as divrisk's r_plan.txt, with and without a budget", {
  f <- program_figures()
  x <- breeds_inputs(f)
  runs <- list(
    list(arguments = "--plan", plan = conservation_plan(x$d, x$risk), budget = FALSE),
    list(arguments = c("--plan", "--costs=breeds12_costs.txt", "--budget=10"),
         plan = conservation_plan(x$d, x$risk, x$costs, budget = 10), budget = TRUE))
  for (run in runs) {
    dir <- run_program("divrisk", c(run$arguments, "breeds12.txt", "breeds12_risks.txt"))
    report <- read.delim(file.path(dir, "r_plan.txt"), colClasses = "character")
    s <- run$plan$steps
    if (run$budget) {
      # Step 0, the start, and the elements each step passes over.
      start <- report[1, ]
      expect_identical(start$expected, sprintf("%f", run$plan$start))
      expect_identical(strsplit(start$passed_over, ",")[[1]], run$plan$passed_at_start)
      report <- report[-1, ]
      expect_identical(strsplit(report$passed_over, ","), s$passed_over)
    }
    expect_identical(report$step, as.character(s$step))
    expect_identical(report$element, s$element)
    for (column in setdiff(names(report), c("step", "element", "passed_over"))) {
      expect_identical(report[[column]], sprintf("%f", s[[column]]), label = column)
    }
  }
})

test_that("a range of no width gives the figures of its probability", {
  set.seed(3)
  m <- from_upper(6, runif(15), paste0("e", 1:6))
  risk <- setNames(c(0.1, 0.5, 0, 1, 0.3, 0.9), rownames(m))
  plain <- expected_diversity(m, risk)
  ranged <- expected_diversity(m, cbind(risk, risk), draws = 10)
  expect_identical(ranged$elements[names(plain$elements)], plain$elements)
  # The draws reweight the values the sum added up: the same within rounding.
  expect_equal(ranged$elements$potential_low, plain$elements$potential, tolerance = 1e-12)
  expect_identical(ranged$elements$best_rank, plain$elements$rank)
  expect_identical(ranged$same_start_share, 1)
  expect_identical(conservation_plan(m, cbind(risk, risk), draws = 10)$steps,
                   conservation_plan(m, risk)$steps)
  # The rows of ranges by name, in any order.
  shuffled <- data.frame(low = risk, high = risk, row.names = names(risk))[6:1, ]
  expect_identical(expected_diversity(m, shuffled, draws = 10, seed = 1)$elements,
                   expected_diversity(m, cbind(risk, risk), draws = 10, seed = 1)$elements)
})

test_that("a plan's estimate, one without steps and the best set not searched", {
  set.seed(4)
  m <- from_upper(5, runif(10), paste0("e", 1:5))
  risk <- setNames(c(0.2, 0.4, 0.6, 0.8, 0), rownames(m))
  estimated <- conservation_plan(m, risk, budget = 2, samples = 1000, seed = 7)
  expect_false(estimated$ranking$exact)
  expect_identical(nrow(estimated$steps), 2L)
  expect_null(estimated$best)
  expect_output(print(estimated), "best set within the budget was not searched")
  # A budget below every cost: the start alone, each element passed over.
  none <- conservation_plan(m, risk, costs = c(e1 = 2, e2 = 2, e3 = 2, e4 = 2), budget = 1)
  expect_identical(nrow(none$steps), 0L)
  expect_identical(none$passed_at_start, paste0("e", 1:4))
  expect_output(print(none), "pays for no element")
  safe <- conservation_plan(m, setNames(rep(0, 5), rownames(m)))
  expect_identical(nrow(safe$steps), 0L)
  expect_output(print(safe), "No element is at risk")
})

test_that("the plan prints its steps and draws E against the cumulated cost", {
  m <- from_upper(4, c(1, 2, 3, 4, 5, 6), c("a", "b", "c", "d"))
  risk <- c(a = 0.5, b = 0.5, c = 0.2, d = 0)
  p <- conservation_plan(m, risk, costs = c(a = 2, b = 1, c = 1), budget = 3)
  expect_s3_class(p, "divsuite_plan")
  text <- capture.output(print(p))
  expect_match(text[1], "^Conservation plan from E = ")
  expect_true(any(grepl("The budget of 3 pays for", text)))
  expect_true(any(grepl("^Best set within the budget: ", text)))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  points <- plot(p)
  expect_identical(points$at, c(0, p$steps$cumulated_cost))
  expect_identical(points$expected, c(p$start, p$steps$expected))
  # Without costs, the step number.
  expect_identical(plot(conservation_plan(m, risk))$at, c(0, 1, 2, 3))
  ranged <- expected_diversity(m, cbind(low = risk / 2, high = risk), draws = 20, seed = 1)
  expect_output(print(ranged), "Over 20 draws of the ranges \\(seed 1\\), the plan starts with")
})

test_that("costs, budgets, ranges and draws are checked", {
  m <- from_upper(3, c(1, 2, 3), c("a", "b", "c"))
  risk <- c(a = 0.5, b = 0.2, c = 0)
  ranges <- cbind(low = c(0.1, 0.2, 0), high = c(0.3, 0.2, 0))
  rownames(ranges) <- c("a", "b", "c")
  cases <- list(
    list(function() conservation_plan(m, risk, costs = c(a = 1)), "no cost for 'b'"),
    list(function() conservation_plan(m, risk, costs = c(a = 1, b = 0)),
         "cost of 'b' is 0, not a finite number above 0"),
    list(function() conservation_plan(m, risk, costs = c(a = 1, b = 1, z = 1)),
         "names 'z', not an element"),
    list(function() conservation_plan(m, risk, costs = c(a = 1, b = 1, a = 2)),
         "names 'a' more than once"),
    list(function() conservation_plan(m, risk, costs = c(a = 1, b = 1, c = -1)),
         "cost of 'c' is -1"),
    list(function() conservation_plan(m, risk, costs = c(a = 1.7e308, b = 1.7e308)),
         "add up beyond the largest number"),
    list(function() conservation_plan(m, risk, costs = "1"), "must be a numeric vector"),
    list(function() conservation_plan(m, risk, budget = -1), "`budget` must be a finite number"),
    list(function() conservation_plan(m, risk, budget = Inf), "`budget` must be a finite number"),
    list(function() expected_diversity(m, risk, draws = 10), "`draws` needs `risk` as ranges"),
    list(function() expected_diversity(m, ranges[, c(2, 1)]), "the range of 'a' is reversed"),
    list(function() expected_diversity(m, cbind(ranges, 1)), "two numeric columns"),
    list(function() expected_diversity(m, ranges + 0.8), "probability of 'a' is 1.1"),
    list(function() expected_diversity(m, ranges, draws = 0), "`draws` must be a whole number"))
  for (case in cases) {
    message <- tryCatch({
      case[[1]]()
      "no error"
    }, error = conditionMessage)
    expect_true(grepl(case[[2]], message, fixed = TRUE), label = message)
  }
  # Over ranges, an element whose middle is above 0 needs a cost.
  expect_error(conservation_plan(m, ranges, costs = c(a = 1)), "no cost for 'b'")
  expect_error(conservation_plan(m, cbind(c(a = 0, b = 0, c = 0), c(0.2, 0, 0)), costs = c(b = 1)),
               "no cost for 'a'")
  # Costs without names, one per element; an element never lost needs none.
  expect_identical(conservation_plan(m, risk, costs = c(1, 2, 3))$steps$cost, c(1, 2))
  expect_identical(conservation_plan(m, risk, costs = c(a = 1, b = 2))$steps$cost, c(1, 2))
})
