# The programs' figures on the bundled examples, as exact doubles: written by
# the suite's driver (program_figures) when the suite's test command runs
# these tests, which it names in DIVSUITE_FIGURES. Without it (R CMD check
# of the package alone) the tests that compare with them are skipped.
program_figures <- function() {
  file <- Sys.getenv("DIVSUITE_FIGURES")
  skip_if(file == "", "no figures of the programs (DIVSUITE_FIGURES)")
  lines <- strsplit(readLines(file), " ", fixed = TRUE)
  figures <- lapply(lines, `[`, -1)
  names(figures) <- vapply(lines, `[`, "", 1)
  figures
}

# A double as its exact hex form, so that a failure shows the bits.
bits <- function(x) sprintf("%a", x)

# An example's matrix with the very doubles the programs read from its file.
example_matrix <- function(figures, example) {
  labels <- figures[[paste0(example, ".names")]]
  matrix(as.numeric(figures[[paste0(example, ".matrix")]]), length(labels), byrow = TRUE,
         dimnames = list(labels, labels))
}

# Small symmetric matrices: `upper` above the diagonal, row after row, and
# the same below it.
from_upper <- function(n, upper, labels = NULL) {
  m <- matrix(0, n, n)
  m[lower.tri(m)] <- upper
  m[upper.tri(m)] <- t(m)[upper.tri(m)]
  if (!is.null(labels)) dimnames(m) <- list(labels, labels)
  m
}

# The same as a dist object.
dist_from_upper <- function(n, upper, labels = NULL) as.dist(from_upper(n, upper, labels))

# Runs the suite's program `name` (from the build named in DIVSUITE_PROGRAMS)
# in a fresh copy of the examples; the folder where its reports are.
run_program <- function(name, arguments) {
  programs <- Sys.getenv("DIVSUITE_PROGRAMS")
  skip_if(programs == "", "no programs to run (DIVSUITE_PROGRAMS)")
  dir <- tempfile("examples")
  dir.create(dir)
  file.copy(list.files(Sys.getenv("DIVSUITE_EXAMPLES"), full.names = TRUE), dir)
  old <- setwd(dir)
  on.exit(setwd(old))
  status <- system2(file.path(programs, name, name), arguments, stdout = FALSE)
  expect_identical(status, 0L)
  dir
}

# Fields of the tab-separated lines of a report, white space trimmed.
report_fields <- function(file) {
  lines <- readLines(file, warn = FALSE)
  lapply(strsplit(lines, "\t", fixed = TRUE), trimws)
}

# A file of R's session folder holding `lines`, gone with the session.
tempfile_with <- function(lines) {
  file <- tempfile()
  writeLines(lines, file)
  file
}
