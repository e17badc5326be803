# The programs' reports on the bundled examples, figure by figure as they
# print them: the package's values printed alike give the same text.

test_that("element_losses prints as divdrop's report", {
  dir <- run_program("divdrop", "breeds12.txt")
  f <- program_figures()
  losses <- element_losses(example_matrix(f, "breeds12"))
  rows <- report_fields(file.path(dir, "m_output.txt"))
  expect_identical(rows[[2]], c("V(S)", sprintf("%f", attr(losses, "diversity"))))
  expected <- Map(function(name, without, loss, percent) {
    c(name, sprintf("%f", without), sprintf("%f", loss), sprintf("%.2f", percent))
  }, losses$element, losses$without, losses$loss, losses$loss_percent)
  expect_identical(rows[3:length(rows)], unname(expected))
})

test_that("best_path prints as divtree's report", {
  dir <- run_program("divtree", "breeds12.txt")
  f <- program_figures()
  path <- best_path(example_matrix(f, "breeds12"))
  text <- readLines(file.path(dir, "divtree_output.txt"), warn = FALSE)
  steps <- sprintf("%s\t[%s]\t%f\t%f\t", path$path$representative, path$path$link,
                   path$path$distance, path$path$cumulated)
  expect_true(all(steps %in% text))
  expect_identical(match(steps, text), seq(match(steps[1], text), length.out = length(steps)))
  expect_true(sprintf("Total diversity: %f", path$diversity) %in% text)
  leaves <- scan(text = text[seq(grep("^Location of the leaves", text) + 1, length(text))],
                 what = "", quiet = TRUE)
  expect_identical(leaves, path$leaves)
})

test_that("expected_diversity prints as divrisk's report, in its ranking", {
  dir <- run_program("divrisk", c("breeds12.txt", "breeds12_risks.txt"))
  f <- program_figures()
  risk <- setNames(as.numeric(f$divrisk.loss), f$breeds12.names)
  elements <- expected_diversity(example_matrix(f, "breeds12"), risk)$elements
  ranked <- elements[order(elements$rank), ]
  report <- read.delim(file.path(dir, "r_output.txt"), colClasses = "character")
  expect_identical(report$element, ranked$element)
  for (column in setdiff(names(report), "element")) {
    expect_identical(report[[column]], sprintf("%f", ranked[[column]]), label = column)
  }
})

test_that("group_losses prints as divpool's report", {
  dir <- run_program("divpool", c("--exact", "pool40.txt"))
  f <- program_figures()
  keys <- grep("^divpool\\.group\\.", names(f), value = TRUE)
  table <- group_losses(example_matrix(f, "pool40"), f[keys])
  rows <- report_fields(file.path(dir, "g_output.txt"))
  expect_identical(rows[[2]], c("Set V(S)", sprintf("%f", attr(table, "diversity"))))
  expected <- lapply(seq_len(nrow(table)), function(g) {
    c(as.character(g), sprintf("%f", table$without[g]), sprintf("%f", table$loss[g]),
      sprintf("%.2f", table$loss_percent[g]))
  })
  expect_identical(rows[3:length(rows)], expected)
})

test_that("the combined scores of within and fst are divdrop's m_combined.txt", {
  dir <- run_program("divdrop", c("--within=breeds12_within.txt", "--fst=0.1", "breeds12.txt"))
  f <- program_figures()
  within <- read.table(file.path(dir, "breeds12_within.txt"), comment.char = "#")
  losses <- element_losses(example_matrix(f, "breeds12"),
                           within = setNames(within[[2]], within[[1]]), fst = 0.1)
  report <- read.delim(file.path(dir, "m_combined.txt"), colClasses = "character")
  expect_identical(report$element, losses$element)
  for (column in setdiff(names(report), "element")) {
    shown <- if (startsWith(column, "rank_")) as.character(losses[[column]]) else
      sprintf("%f", losses[[column]])
    expect_identical(report[[column]], shown, label = column)
  }
})
