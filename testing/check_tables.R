# The tables of --table read by R's read.delim, as a user reads them.
#
# Runs divdrop, divpool and divrisk with --table on the bundled examples
# and on names that hold a quote or a blank; each table must read back
# with its columns, NA in the first row where the report has no figure,
# every number the very double its text gives ("%.17g" again), and the
# report's figures to its printed decimals.
#
# Usage: Rscript check_tables.R DIVDROP DIVPOOL DIVRISK EXAMPLES_DIR

args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 4) stop("usage: check_tables.R DIVDROP DIVPOOL DIVRISK EXAMPLES_DIR")
programs <- as.list(setNames(normalizePath(args[1:3]), c("divdrop", "divpool", "divrisk")))
examples <- normalizePath(args[4])

failures <- 0
check <- function(ok, what) {
  if (!isTRUE(ok)) {
    message("FAILED: ", what)
    failures <<- failures + 1
  }
}

run <- function(program, arguments) {
  status <- system2(programs[[program]], arguments, stdout = FALSE, stderr = FALSE)
  check(status == 0, paste(program, paste(arguments, collapse = " "), "ends with status 0"))
}

# The table as read.delim reads it, and each number's text as written.
read_table <- function(file) {
  table <- read.delim(file, stringsAsFactors = FALSE)
  lines <- readLines(file)
  fields <- strsplit(lines[-1], "\t", fixed = TRUE)
  list(table = table, fields = fields)
}

# Every number read is the double whose shortest exact text was written.
check_round_trip <- function(read, columns, what) {
  for (column in columns) {
    index <- match(column, names(read$table))
    written <- vapply(read$fields, function(row) row[[index]], "")
    value <- read$table[[column]]
    shown <- ifelse(is.na(value), "NA", sprintf("%.17g", value))
    check(identical(shown, written), paste(what, column, "reads back the very doubles"))
  }
}

# The report's figures, to the decimals it prints them with.
check_against_report <- function(values, report_text, digits, what) {
  check(identical(sprintf(paste0("%.", digits, "f"), values), report_text),
        paste(what, "agrees with the report"))
}

contribution_columns <- c("v_without", "loss", "loss_percent")

work <- tempfile("tables")
dir.create(work)
old <- setwd(work)
invisible(file.copy(file.path(examples, c("breeds12.txt", "breeds12_risks.txt", "pool40.txt",
                                          "groups.txt")), work))

# divdrop, on the bundled example and on names a reader might split.
odd <- "3\nsay\"hi\"\t0\t1\t2\nR&D\t1\t0\t3\nit's\t2\t3\t0\n"
writeLines(odd, "odd.txt", sep = "")
for (matrix in c("breeds12.txt", "odd.txt")) {
  what <- paste("divdrop", matrix)
  run("divdrop", c("--table", matrix))
  read <- read_table("m_table.tsv")
  table <- read$table
  check(identical(names(table), c("element", contribution_columns)), paste(what, "columns"))
  check(identical(table$element[1], "V(S)") && is.na(table$loss[1]) &&
          is.na(table$loss_percent[1]), paste(what, "first row"))
  check_round_trip(read, contribution_columns, what)
  report <- strsplit(readLines("m_output.txt")[-(1:2)], "\t", fixed = TRUE)
  check(identical(table$element[-1], vapply(report, `[[`, "", 1)), paste(what, "names"))
  for (k in 1:3) {
    check_against_report(table[[contribution_columns[k]]][-1], vapply(report, `[[`, "", k + 1),
                         if (k == 3) 2 else 6, paste(what, contribution_columns[k]))
  }
}

# divpool: estimated by random paths, and exact.
for (exact in c(FALSE, TRUE)) {
  what <- paste("divpool", if (exact) "--exact" else "100 paths")
  run("divpool", if (exact) c("--exact", "--table", "pool40.txt") else
                   c("--table", "pool40.txt", "100"))
  read <- read_table("g_table.tsv")
  table <- read$table
  check(identical(names(table), c("group", contribution_columns, "estimated")),
        paste(what, "columns"))
  check(identical(table$group[1], "V(S)"), paste(what, "first row"))
  check(all(table$estimated == if (exact) "no" else "yes"), paste(what, "estimated"))
  check_round_trip(read, contribution_columns, what)
}

# divrisk, exact and estimated: the report's columns after the row of E.
for (samples in c(FALSE, TRUE)) {
  what <- paste("divrisk", if (samples) "estimated" else "exact")
  run("divrisk", c(if (samples) "--samples=1000", "--table", "breeds12.txt",
                   "breeds12_risks.txt"))
  read <- read_table("r_table.tsv")
  table <- read$table
  report <- strsplit(readLines("r_output.txt"), "\t", fixed = TRUE)
  check(identical(names(table), report[[1]]), paste(what, "columns"))
  report <- report[-1]
  check(identical(table$element, c("E", vapply(report, `[[`, "", 1))), paste(what, "rows"))
  check(identical(table$expected_if_kept[1], table$expected_if_lost[1]) &&
          is.na(table$marginal[1]), paste(what, "first row"))
  numbers <- names(table)[-1]
  check_round_trip(read, numbers, what)
  for (k in seq_along(numbers)) {
    check_against_report(table[[numbers[k]]][-1], vapply(report, `[[`, "", k + 1), 6,
                         paste(what, numbers[k]))
  }
}

setwd(old)
unlink(work, recursive = TRUE)
if (failures > 0) quit(status = 1)
cat("every table read back\n")
