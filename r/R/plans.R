# divrisk's decisions: the conservation plan of --plan, with --costs and
# --budget its elements passed over and the best set within the budget, and
# the draws of probabilities given as ranges (--draws). The figures come
# from divrisk's own functions over the sum expected_diversity() has.

conservation_plan <- function(d, risk, costs = NULL, budget = NULL, samples = NULL, seed = NULL,
                              exact_limit = NULL, memory = NULL, threads = NULL, draws = NULL,
                              triangle = NULL) {
  rules <- list(costs = costs, budget = budget)
  result <- risk_run(d, risk, samples, seed, exact_limit, memory, threads, triangle, draws,
                     plan = rules)
  figures <- attr(result, "decisions")
  attr(result, "decisions") <- NULL
  ranking <- new_expected(result)
  names <- ranking$elements$element
  planned <- figures$plan
  v_set <- figures$diversity
  steps <- data.frame(
    step = seq_along(planned$element), element = names[planned$element],
    loss_probability = planned$loss, cost = planned$cost, gain = planned$gain,
    expected = planned$expected, expected_percent = planned$expected / v_set * 100,
    cumulated_cost = planned$cumulated_cost, stringsAsFactors = FALSE)
  steps$passed_over <- lapply(planned$passed_over, function(k) names[k])
  plan <- list(steps = steps, start = planned$start, diversity = v_set,
               costs = !is.null(costs), budget = figures$budget, ranking = ranking)
  if (!is.null(figures$budget)) {
    plan$passed_at_start <- names[planned$passed_at_start]
    plan$left <- planned$left
    plan$ranking_spent <- list(steps = planned$ranking_steps, spent = planned$ranking_spent,
                               expected = planned$ranking_expected)
    best <- figures$best
    plan$best <- if (is.null(best)) NULL else
      list(elements = names[best$elements], cost = best$cost, expected = best$expected,
           greedy_expected = best$greedy_expected, lost_for_sure = best$lost_for_sure)
  }
  if (!is.null(figures$draws)) {
    plan$draws <- figures$draws$draws
    plan$seed <- ranking$seed
    plan$same_start <- names[figures$draws$start]
    plan$same_start_share <- figures$draws$same_start_share
  }
  new_plan(plan)
}

# The figures of the sum and of the decisions asked: `ranges` (NULL for
# none), `plan` (NULL for none, else the costs and budget as given).
decisions_of <- function(set, loss, ranges, plan, samples, seed, exact_limit, settings,
                         progress) {
  cost <- numeric(0)
  budget <- NaN
  if (!is.null(plan)) {
    # A range's middle is above 0 where its high end is.
    at_risk <- if (is.null(ranges)) loss else ranges$high
    if (!is.null(plan$costs)) cost <- costs_of(plan$costs, set$names, at_risk)
    if (!is.null(plan$budget)) budget <- budget_of(plan$budget)
  }
  figures <- .risk_decisions(set$matrix, loss, samples, seed, exact_limit, settings$memory,
                             settings$threads, progress, !is.null(plan), cost, budget,
                             if (is.null(ranges)) numeric(0) else ranges$low,
                             if (is.null(ranges)) numeric(0) else ranges$high,
                             if (is.null(ranges)) 0 else ranges$draws)
  if (!is.nan(budget)) figures$budget <- budget
  figures
}

# The ranges of a two-column `risk` (low, high; rows named by element, or one
# per element in order) with the number of draws; NULL for a vector of
# probabilities, where `draws` has nothing to draw.
risk_ranges <- function(risk, names, draws) {
  if (!is.matrix(risk) && !is.data.frame(risk)) {
    if (!is.null(draws)) {
      stop("`draws` needs `risk` as ranges: a two-column matrix or data frame of the lowest ",
           "and highest probabilities", call. = FALSE)
    }
    return(NULL)
  }
  if (ncol(risk) != 2 || !all(vapply(seq_len(2), function(j) is.numeric(risk[, j]), NA))) {
    stop("`risk` as ranges must have two numeric columns, the lowest and highest probability",
         call. = FALSE)
  }
  rows <- rownames(risk)
  # A data frame's row names are its numbers unless they were given.
  if (is.data.frame(risk) && identical(attr(risk, "row.names"), seq_len(nrow(risk)))) {
    rows <- NULL
  }
  ends <- lapply(seq_len(2), function(j) stats::setNames(as.double(risk[, j]), rows))
  low <- risk_of(ends[[1]], names)
  high <- risk_of(ends[[2]], names)
  reversed <- high < low
  if (any(reversed)) {
    stop("the range of ", quoted(names[reversed][1]), " is reversed: ", format(low[reversed][1]),
         " to ", format(high[reversed][1]), call. = FALSE)
  }
  draws <- if (is.null(draws)) 1000 else whole_number(draws, "draws", 1, 1e8)
  list(low = low, high = high, draws = draws)
}

# Each element's cost in element order: those of elements at risk must be
# given, finite and above 0; one that is never lost needs none (0).
costs_of <- function(costs, names, loss) {
  if (!is.numeric(costs)) stop("`costs` must be a numeric vector of costs", call. = FALSE)
  given <- names(costs)
  if (is.null(given)) {
    value <- element_values(costs, names, "costs", "cost", "costs")
    given <- names
  } else {
    unknown <- setdiff(given, names)
    if (length(unknown) > 0) {
      stop("`costs` names ", quoted(unknown), ", not an element of `d`", call. = FALSE)
    }
    if (anyDuplicated(given)) {
      stop("`costs` names ", quoted(unique(given[duplicated(given)])), " more than once",
           call. = FALSE)
    }
    missing <- setdiff(names[loss > 0], given)
    if (length(missing) > 0) {
      stop("`costs` has no cost for ", quoted(missing), ", which may be lost", call. = FALSE)
    }
    value <- numeric(length(names))
    value[match(given, names)] <- as.double(costs)
  }
  bad <- names %in% given & !(is.finite(value) & value > 0)
  if (any(bad)) {
    stop("the cost of ", quoted(names[bad][1]), " is ", format(value[bad][1]),
         ", not a finite number above 0", call. = FALSE)
  }
  if (!is.finite(sum(value))) stop("the costs add up beyond the largest number", call. = FALSE)
  value
}

budget_of <- function(budget) {
  if (!is.numeric(budget) || length(budget) != 1 || !is.finite(budget) || budget < 0) {
    stop("`budget` must be a finite number of at least 0", call. = FALSE)
  }
  as.double(budget)
}

# With ranges: each element's 5 and 95 % points of its potential over the
# draws, its best and worst rank and its share of draws ranked first.
with_draws <- function(result, draws, seed) {
  e <- result$elements
  e$potential_low <- draws$low
  e$potential_high <- draws$high
  e$best_rank <- draws$best_rank
  e$worst_rank <- draws$worst_rank
  e$first_share <- draws$first_share
  result$elements <- e
  result$draws <- draws$draws
  result$seed <- seed
  result$same_start <- e$element[draws$start]
  result$same_start_share <- draws$same_start_share
  if (!result$exact) result$least_sample_size <- draws$least_sample_size
  result
}

new_plan <- function(plan) {
  rownames(plan$steps) <- NULL
  class(plan) <- "divsuite_plan"
  plan
}

print.divsuite_plan <- function(x, ...) {
  cat("Conservation plan from E = ", figure(x$start), " (", percent_of(x$start, x),
      " of V(S) = ", figure(x$diversity), "); ", expected_line(x$ranking), "\n", sep = "")
  if (!is.null(x$budget) && length(x$passed_at_start) > 0) {
    cat("Passed over from the start, costing more than the budget:",
        paste(x$passed_at_start, collapse = ", "), "\n")
  }
  if (nrow(x$steps) == 0) {
    cat(if (!any(x$ranking$elements$loss_probability > 0)) "No element is at risk" else
      "The budget pays for no element at risk", "\n")
  } else {
    steps <- x$steps
    if (!x$costs) steps$cost <- steps$cumulated_cost <- NULL
    if (is.null(x$budget)) {
      steps$passed_over <- NULL
    } else {
      steps$passed_over <- vapply(steps$passed_over, paste, "", collapse = ", ")
    }
    print(steps, ..., row.names = FALSE)
  }
  if (!is.null(x$budget)) {
    spent <- x$ranking_spent
    cat("The budget of ", figure(x$budget), " pays for ", steps_of(nrow(x$steps)),
        " and leaves ", figure(x$left), "; spent down the ranking, ", steps_of(spent$steps),
        " and E = ", figure(spent$expected), " (", percent_of(spent$expected, x), ")\n",
        sep = "")
    if (is.null(x$best)) {
      cat("The best set within the budget was not searched:",
          if (x$ranking$exact) "more than 20 elements are at risk" else "the sum is an estimate",
          "\n")
    } else {
      best <- x$best
      cat("Best set within the budget: ",
          if (length(best$elements) > 0) paste(best$elements, collapse = ", ") else "none",
          " (cost ", figure(best$cost), "), E = ", figure(best$expected), " (",
          percent_of(best$expected, x), "); the plan's elements at risk keep ",
          figure(best$greedy_expected), "\n", sep = "")
    }
  }
  if (!is.null(x$draws)) cat(draws_line(x), "\n", sep = "")
  invisible(x)
}

# How often the plan over the draws starts as the plan at the middles.
draws_line <- function(x) {
  paste0("Over ", format(x$draws, big.mark = ",", scientific = FALSE),
         if (x$draws == 1) " draw" else " draws", " of the ranges (seed ",
         format(x$seed, scientific = FALSE), "), the plan starts with ",
         paste(x$same_start, collapse = ", "), " in ", format(x$same_start_share * 100),
         " percent")
}

steps_of <- function(n) paste(n, if (n == 1) "step" else "steps")

percent_of <- function(value, x) paste(format(value / x$diversity * 100, digits = 4), "%")

# E after each step, from the start, against the cumulated cost (the step
# number without costs), as a step line with each point named. The points
# as drawn, for text() or a test to take.
plot.divsuite_plan <- function(x, main = "Conservation plan", xlab = NULL,
                               ylab = "expected diversity E", ...) {
  steps <- x$steps
  at <- c(0, if (x$costs) steps$cumulated_cost else steps$step)
  points <- data.frame(element = c("", steps$element), at = at,
                       expected = c(x$start, steps$expected), stringsAsFactors = FALSE)
  if (is.null(xlab)) xlab <- if (x$costs) "cumulated cost" else "step"
  graphics::plot(points$at, points$expected, type = "s", main = main, xlab = xlab, ylab = ylab,
                 ylim = range(points$expected, x$diversity), ...)
  graphics::points(points$at, points$expected, pch = 19)
  if (nrow(steps) > 0) {
    graphics::text(points$at[-1], points$expected[-1], steps$element, pos = 2, cex = 0.8)
  }
  graphics::abline(h = x$diversity, lty = 3)
  invisible(points)
}
