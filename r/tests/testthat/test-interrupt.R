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
