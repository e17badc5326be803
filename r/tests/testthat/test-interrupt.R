# Ctrl-C stops a long calculation of the engine, of the expected diversity or
# of random paths: the call ends with R's interrupt and the session goes on.

test_that("an interrupt stops a long calculation and the session goes on", {
  skip_on_os("windows")
  skip_on_cran()
  library_dir <- dirname(find.package("divsuite"))
  calculations <- c(
    engine = "diversity(m, memory = 2^30, threads = 2)",
    risk = "expected_diversity(m[1:30, 1:30], rep(0.5, 30), exact_limit = 30, memory = 2^30)",
    paths = "diversity(big, exact = FALSE, paths = 1e9)")
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    sprintf("library(divsuite, lib.loc = %s)", deparse(library_dir)),
    "set.seed(1)",
    "m <- matrix(runif(56 * 56), 56)",
    "big <- matrix(runif(200 * 200), 200)",
    "m[lower.tri(m)] <- t(m)[lower.tri(m)]",
    "big[lower.tri(big)] <- t(big)[lower.tri(big)]",
    "call <- parse(text = commandArgs(TRUE)[1])[[1]]",
    "outcome <- tryCatch({ cat('started\\n'); flush(stdout()); eval(call); 'finished' },",
    "                    interrupt = function(e) 'interrupted',",
    "                    error = function(e) conditionMessage(e))",
    "cat(outcome, '\\n')",
    "cat('alive', diversity(m[1:4, 1:4]), '\\n')"), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  # Each calculation in a process of its own, interrupted once the package
  # says the calculation has begun (DIV_TEST_HOLD, a hook for tests alone),
  # never after a fixed time: on a loaded machine R's start alone may take
  # seconds. The engine's calculation, which would reach its memory limit in
  # about two seconds, is held at its start until R has heard the signal;
  # the others take hours.
  command <- paste(vapply(names(calculations), function(name) {
    out <- shQuote(paste0(script, ".", name))
    fifo <- shQuote(paste0(script, ".", name, ".fifo"))
    # The run's lines are read as they come, through a named pipe: Ctrl-C
    # follows the hold's line at once, and the copy ends with the run (one
    # that ignored it would run into the test's own time limit).
    sprintf(paste("(mkfifo %s; DIV_TEST_HOLD=%s %s %s %s > %s 2>&1 & pid=$!;",
                  "while IFS= read -r line; do printf '%%s\\n' \"$line\";",
                  "case \"$line\" in 'test hold: '*) kill -INT $pid;; esac;",
                  "done < %s > %s; wait $pid; rm -f %s) &"),
            fifo, name, shQuote(rscript), shQuote(script), shQuote(calculations[[name]]), fifo,
            fifo, out, fifo)
  }, ""), collapse = " ")
  system2("sh", c("-c", shQuote(paste(command, "wait"))))
  for (name in names(calculations)) {
    # R marks the interrupt with a line of its own.
    lines <- readLines(paste0(script, ".", name))
    unlink(paste0(script, ".", name))
    expect_true(paste("test hold:", name) %in% lines, label = name)
    output <- setdiff(lines, c("", "started", paste("test hold:", name)))
    expect_match(output[1], "^interrupted ", label = name)
    expect_match(output[2], "^alive ", label = name)
  }
})

# Calculations that take hours here, each set to meet a time limit long
# before its end.
long_calls <- function() {
  set.seed(1)
  m <- from_upper(56, runif(56 * 55 / 2))
  big <- from_upper(200, runif(200 * 199 / 2))
  list(exact = function() diversity(m, memory = 2^30, threads = 2),
       estimate = function() diversity(big, exact = FALSE, paths = 1e9),
       risk = function() expected_diversity(m[1:30, 1:30], rep(0.5, 30), exact_limit = 30,
                                            memory = 2^30),
       # The sums take a blink; the plan, whose steps that save an element
       # lost for sure ask the engine for new values, and the draws do not.
       plan = function() conservation_plan(m, c(rep(0.5, 10), rep(1, 46)), memory = 2^30),
       draws = function() expected_diversity(m[1:12, 1:12], cbind(rep(0.2, 12), rep(0.8, 12)),
                                             draws = 1e8, seed = 1))
}

test_that("setTimeLimit ends every long call with R's error, which tryCatch catches", {
  skip_on_cran()
  calls <- long_calls()
  for (kind in names(calls)) {
    outcome <- tryCatch({
      setTimeLimit(elapsed = 1, transient = TRUE)
      calls[[kind]]()
      "finished"
    }, error = function(e) conditionMessage(e), interrupt = function(e) "interrupted")
    setTimeLimit()
    expect_match(outcome, "elapsed time limit", label = kind)
  }
  # The session goes on.
  expect_identical(diversity(from_upper(3, c(1, 2, 3))), 4)
  skip_if_not_installed("R.utils")
  expect_error(R.utils::withTimeout(calls$exact(), timeout = 1, onTimeout = "error"),
               class = "TimeoutException")
})

test_that("a time limit gives every value proven and intervals for the others", {
  skip_on_cran()
  set.seed(1)
  m <- from_upper(56, runif(56 * 55 / 2), paste0("e", 1:56))
  expect_warning(v <- diversity(m, time_limit = 0.5), "V\\(S\\) is not proven")
  expect_true(is.na(v))
  expect_false(attr(v, "exact"))
  expect_lt(attr(v, "low"), attr(v, "high"))
  expect_warning(losses <- element_losses(m, time_limit = 0.5),
                 "56 of 56 elements' losses are not proven")
  expect_identical(names(losses)[5:7], c("low", "high", "exact"))
  open <- !losses$exact
  expect_true(all(is.na(losses$loss[open])) && all(losses$low[open] < losses$high[open]))
  expect_warning(path <- best_path(m, time_limit = 0.5), "not proven")
  expect_false(path$proven)
  expect_gte(path$bound, path$diversity)
  expect_warning(groups <- group_losses(m, list(a = c("e1", "e2"), b = "e3"), time_limit = 0.5),
                 "of 2 groups' losses are not proven")
  expect_identical(names(groups)[6:8], c("low", "high", "exact"))
  # A limit the calculation meets in time changes nothing.
  small <- m[1:12, 1:12]
  expect_identical(element_losses(small, time_limit = 3600), element_losses(small))
})
