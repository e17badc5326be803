# Matrices as other programs write them, read by the programs' own readers.

test_that("read_distances reads every format to the same named matrix", {
  texts <- list(
    square = c("3", "A 0 1 2", "B 1 0 3", "C 2 3 0"),
    phylip = c("3", "Red Poll  ", "B         1", "C         2 3"),
    relaxed = c("3", "Red_Poll_of_Norfolk", "B 1", "C 2 3"),
    csv = c(",Red Poll,B,C", "Red Poll,0,1,2", "B,1,0,3", "C,2,3,0"),
    semicolon = c(";Red Poll;B;C", "Red Poll;0;1;2", "B;1;0;3,0", "C;2;3,0;0"),
    mega = c("#mega", "!Format DataType=Distance DataFormat=LowerLeft NTaxa=3;",
             "[ a comment [nested] ]", "#Red_Poll", "#B", "#C", "", "1", "2 3"))
  reference <- matrix(c(0, 1, 2, 1, 0, 3, 2, 3, 0), 3)
  formats <- c(square = "square", phylip = "phylip", relaxed = "relaxed", csv = "csv",
               semicolon = "csv", mega = "mega")
  for (kind in names(texts)) {
    file <- tempfile_with(texts[[kind]])
    for (format in c(formats[[kind]], "auto")) {
      m <- read_distances(file, format)
      label <- paste(kind, format)
      expect_identical(unname(unclass(m)[, ]), reference, label = label)
      expect_identical(rownames(m)[2:3], c("B", "C"), label = label)
      expect_identical(attr(m, "format"), formats[[kind]], label = label)
    }
  }
  expect_identical(rownames(read_distances(tempfile_with(texts$phylip)))[1], "Red Poll")
  # Several matrices: a list.
  twice <- read_distances(tempfile_with(c(texts$square, texts$square)))
  expect_length(twice, 2)
  expect_identical(diversity(twice[[2]]), diversity(reference))
})

test_that("read_distances names the line and the field of a defect", {
  cases <- list(
    list(c("3", "A 0 1 2", "B 1 0 NA", "C 2 3 0"), "relaxed",
         "line 3, field 3: the distance NA is a missing value"),
    list(c(",A,B", "A,0,1", "B,2,0"), "csv", "distance of A and B is given twice, as 1 and 2"),
    list(c("2", "A 0 1", "A 1 0"), "relaxed", "line 3: the name A stands twice, in rows 1 and 2"),
    list(c("2", "A 0 1", "B 1 0"), "bogus", "`format` must be one of square, phylip"))
  for (case in cases) {
    expect_error(read_distances(tempfile_with(case[[1]]), case[[2]]), case[[3]],
                 label = paste(case[[1]], collapse = "|"))
  }
  expect_error(read_distances(tempfile()), "no file")
})

test_that("the bundled breed study is the suite's example, and its files agree", {
  bundled <- function(name) system.file("extdata", name, package = "divsuite", mustWork = TRUE)
  d <- read_distances(bundled("breeds12.txt"))
  breeds <- rownames(d)
  expect_length(breeds, 12)
  csv <- read_distances(bundled("breeds12.csv"))
  expect_identical(attr(csv, "format"), "csv")
  expect_identical(dimnames(csv), dimnames(d))
  expect_identical(unclass(csv)[, ], unclass(d)[, ])
  replicates <- read_distances(bundled("breeds12_replicates.txt"))
  expect_length(replicates, 100)
  for (m in replicates) expect_setequal(rownames(m), breeds)
  # Every breed once in the He and risk files; a cost for every breed at risk.
  table_of <- function(name) read.table(bundled(name), col.names = c("breed", "value"))
  for (name in c("breeds12_within.txt", "breeds12_risks.txt")) {
    expect_identical(sort(table_of(name)$breed), sort(breeds), label = name)
  }
  risks <- table_of("breeds12_risks.txt")
  expect_setequal(table_of("breeds12_costs.txt")$breed, risks$breed[risks$value > 0])

  examples <- Sys.getenv("DIVSUITE_EXAMPLES")
  skip_if(examples == "", "no examples folder to compare with (DIVSUITE_EXAMPLES)")
  for (name in list.files(dirname(bundled("breeds12.txt")))) {
    copy <- bundled(name)
    original <- file.path(examples, name)
    expect_true(file.exists(original), label = name)
    expect_identical(readBin(copy, "raw", file.size(copy)),
                     readBin(original, "raw", file.size(original)), label = name)
  }
})
