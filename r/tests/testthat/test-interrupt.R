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
    "call <- parse(text = commandArgs(TRUE)[1])[[1]]",
    "started <- Sys.time()",
    "outcome <- tryCatch({ cat('started\\n'); flush(stdout()); eval(call); 'finished' },",
    "                    interrupt = function(e) 'interrupted',",
    "                    error = function(e) conditionMessage(e))",
    "cat(outcome, as.numeric(Sys.time() - started, units = 'secs'), '\\n')",
    "cat('alive', diversity(m[1:4, 1:4]), '\\n')"), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  # Each calculation in a process of its own, interrupted once it says it
  # has begun, inside the call that catches the interrupt (not after a fixed
  # time: on a loaded machine R's start alone may take seconds, and the
  # engine's calculation reaches its memory limit in about two).
  command <- paste(vapply(names(calculations), function(name) {
    out <- shQuote(paste0(script, ".", name))
    sprintf(paste("(%s %s %s > %s 2>&1 & pid=$!;",
                  "while kill -0 $pid 2>/dev/null && ! grep -q '^started' %s; do sleep 0.05; done;",
                  "kill -INT $pid; wait $pid) &"),
            shQuote(rscript), shQuote(script), shQuote(calculations[[name]]), out, out)
  }, ""), collapse = " ")
  system2("sh", c("-c", shQuote(paste(command, "wait"))))
  for (name in names(calculations)) {
    # R marks the interrupt with a line of its own.
    output <- setdiff(readLines(paste0(script, ".", name)), c("", "started"))
    unlink(paste0(script, ".", name))
    expect_match(output[1], "^interrupted ", label = name)
    # Heard within a few seconds of the signal.
    expect_lt(as.numeric(strsplit(output[1], " ")[[1]][2]), 10, label = name)
    expect_match(output[2], "^alive ", label = name)
  }
})
