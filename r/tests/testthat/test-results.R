# The results as R objects: what they print, summarise and draw, the V(S)
# diversity() reads back from them, their row names and their conversions.

# A, B, C with d(A, B) = 1, d(A, C) = 2, d(B, C) = 3: V = 4.
abc <- from_upper(3, c(1, 2, 3), c("A", "B", "C"))

# Every kind of result: the exact ones of abc, and estimates.
results <- function() {
  set.seed(8)
  pool <- from_upper(32, runif(32 * 31 / 2))
  list(
    elements = element_losses(abc),
    groups = group_losses(abc, list(one = "A", two = "C")),
    estimated_groups = group_losses(pool, rep(c("x", "y"), 16), exact = FALSE, paths = 20,
                                    seed = 1),
    path = best_path(abc),
    expected = expected_diversity(abc, c(A = 0.2, B = 0.5, C = 0.9)),
    estimated = expected_diversity(abc, c(A = 0.2, B = 0.5, C = 0.9), samples = 500, seed = 3))
}

# The warnings a call gives, muffled.
warnings_of <- function(expr) {
  said <- character(0)
  withCallingHandlers(expr, warning = function(w) {
    said <<- c(said, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  said
}

test_that("every result prints how its value was reached, summarises and draws", {
  shown <- list(
    elements = c("^V\\(S\\) = 4, exact \\((memo|pruned search)\\)$", "^ +A +3 +1 +25$"),
    groups = c("^V\\(S\\) = 4, exact \\((memo|pruned search)\\)$", "^ +one +1 +3 +1 +25$"),
    estimated_groups = "^V\\(S\\) = .*, estimated from 20 random paths$",
    path = c("^Best elimination path: V\\(S\\) = 4, exact \\((memo|pruned search)\\)$",
             "^leaf order: "),
    expected = "^E\\[V\\(Q\\)\\] = 0.63, sd .*, exact over 8 scenarios$",
    estimated = "estimated from 500 samples \\(seed 3, asked\\), standard error ")
  summarised <- list(
    elements = c("^3 elements, 0 of them adding nothing", "^ +C +3 +75$"),
    groups = "^2 groups",
    estimated_groups = "^2 groups",
    path = c("^3 elements, 2 steps$", "^first step: A dropped beside B at 1$"),
    expected = c("^3 elements: 3 at risk, 0 safe, 0 lost for certain$", "^ +C +0.9 "),
    estimated = "^3 elements: 3 at risk")
  all <- results()
  pdf(NULL)
  on.exit(dev.off())
  for (kind in names(all)) {
    x <- all[[kind]]
    printed <- capture.output(expect_identical(print(x), x))
    for (pattern in shown[[kind]]) {
      expect_true(any(grepl(pattern, printed)), label = paste(kind, "prints", pattern))
    }
    summary_lines <- capture.output(print(summary(x)))
    for (pattern in summarised[[kind]]) {
      expect_true(any(grepl(pattern, summary_lines)), label = paste(kind, "summary", pattern))
    }
    # The tree is drawn by ape.
    if (kind == "path" && !requireNamespace("ape", quietly = TRUE)) next
    expect_identical(warnings_of(plot(x)), character(0), label = paste(kind, "plot's warnings"))
  }
})

test_that("diversity() reads a result's value back, and says what a table without it lacks", {
  all <- results()
  expect_identical(diversity(all$elements), 4)
  expect_identical(diversity(all$groups), 4)
  expect_identical(diversity(all$path), 4)
  expect_identical(diversity(all$expected), all$expected$expected)
  expect_identical(diversity(all$estimated_groups), attr(all$estimated_groups, "diversity"))
  # Rows taken with `[` keep it: their losses are still those of the whole set.
  expect_identical(diversity(all$elements[order(-all$elements$loss)[1:2], ]), 4)
  lost <- "table of losses without its V\\(S\\).*Call diversity\\(\\) on the result as its"
  cases <- list(
    list(quote(diversity(all$elements[, c("element", "loss")])), lost),
    list(quote(diversity(as.data.frame(all$groups))), lost),
    list(quote(summary(all$elements[, 1:4])), lost),
    list(quote(diversity(all$path$path)), "path table of best_path\\(\\), not distances"),
    list(quote(diversity(all$expected$elements)), "elements of expected_diversity\\(\\)"))
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
  skip_if_not_installed("dplyr")
  expect_error(diversity(dplyr::mutate(all$elements, share = loss / 4)), lost)
})

test_that("every table names its rows by its elements or groups", {
  all <- results()
  expect_identical(rownames(all$elements), c("A", "B", "C"))
  expect_identical(rownames(all$groups), c("one", "two"))
  expect_identical(rownames(all$estimated_groups), c("x", "y"))
  expect_identical(rownames(all$expected$elements), c("A", "B", "C"))
  expect_identical(rownames(all$estimated$elements), c("A", "B", "C"))
  # Groups may share a name; row names may not.
  twice <- group_losses(abc, list(g = "A", g = "B"))
  expect_identical(twice$group, c("g", "g"))
  expect_identical(rownames(twice), c("g", "g.1"))
})

test_that("as.data.frame gives the plain table", {
  all <- results()
  plain <- as.data.frame(all$groups)
  expect_identical(class(plain), "data.frame")
  expect_identical(names(attributes(plain)), c("names", "row.names", "class"))
  expect_identical(plain$loss, all$groups$loss)
  expect_identical(rownames(plain), c("one", "two"))
  expect_identical(as.data.frame(all$path), all$path$path)
  expect_identical(as.data.frame(all$expected), all$expected$elements)
})

test_that("the path's tree stands as hclust's trees do: cophenetic() gives the joins", {
  skip_if_not_installed("ape")
  set.seed(9)
  # On an ultrametric matrix the best path rebuilds its tree.
  x <- matrix(rnorm(16), 8, dimnames = list(letters[1:8], NULL))
  ultrametric <- cophenetic(hclust(dist(x), "average"))
  path <- best_path(ultrametric)
  by_name <- function(m) as.matrix(m)[letters[1:8], letters[1:8]]
  reference <- ape::as.phylo(hclust(ultrametric, "average"))
  expect_equal(by_name(cophenetic(ape::as.phylo(path))), by_name(cophenetic(reference)),
               tolerance = 1e-12)
  expect_equal(by_name(cophenetic(as.hclust(path))), by_name(ultrametric), tolerance = 1e-12)
  # Any matrix: the hclust's merges stand at the join distances, the phylo's
  # leaves at 0 or half the smallest distance when it is negative; the
  # dendrogram draws the leaf order.
  shapes <- list(random = dist_from_upper(9, runif(36)), ultrametric = ultrametric,
                 negative = dist_from_upper(4, c(-2, 1, 3, -1, 2, 4)),
                 two = dist_from_upper(2, 5, c("x", "y")))
  for (shape in names(shapes)) {
    path <- best_path(shapes[[shape]])
    tree <- as.hclust(path)
    names <- tree$labels
    expect_identical(tree$height, path$path$distance, label = shape)
    joins <- as.matrix(cophenetic(tree))[names, names]
    pairs <- upper.tri(joins)
    expect_equal(joins[pairs] - min(0, path$path$distance),
                 cophenetic(ape::as.phylo(path))[names, names][pairs], tolerance = 1e-12,
                 label = shape)
    dendrogram <- as.dendrogram(path)
    expect_identical(labels(dendrogram), path$leaves, label = shape)
    expect_identical(order.dendrogram(dendrogram), tree$order, label = shape)
  }
})

test_that("a calculation stopped at its limit shows its intervals", {
  stopped <- element_losses(abc)
  stopped$low <- c(1, 1.5, 3)
  stopped$high <- c(1, 2.5, 3)
  stopped$exact <- c(TRUE, FALSE, TRUE)
  stopped[2, c("without", "loss", "loss_percent")] <- NA
  attr(stopped, "diversity") <- structure(4, low = 3.5, high = 4.5, exact = FALSE)
  expect_output(print(stopped), paste0(
    "^V\\(S\\) = 4, not proven: between 3.5 and 4.5 \\((memo|pruned search)\\)\n",
    "1 of 3 elements not proven: their loss lies between `low` and `high`\n"))
  expect_output(print(summary(stopped)), "1 of 3 elements not proven")
  expect_identical(attr(diversity(stopped), "high"), 4.5)
  pdf(NULL)
  on.exit(dev.off())
  # B's bar is its interval alone, ranked by its top; a proven row's
  # interval is its bar.
  bars <- plot(stopped)
  expect_identical(bars$name, c("A", "B", "C"))
  expect_identical(bars$value, c(1, NA, 3))
  expect_identical(bars$low, c(NA, 1.5, NA))
  expect_identical(bars$high, c(NA, 2.5, NA))
  # An estimate's potentials have two standard errors either side.
  estimated <- results()$estimated
  bars <- plot(estimated, sort = FALSE)
  e <- estimated$elements
  expect_identical(bars$name, rev(e$element))
  expect_identical(bars$low, rev(e$potential - 2 * e$potential_se))
  expect_identical(bars$high, rev(e$potential + 2 * e$potential_se))
  path <- best_path(abc)
  path$proven <- FALSE
  path$bound <- 4.25
  unproven <- "^Elimination path of total 4, not proven the best path: V\\(S\\) is at most 4.25"
  expect_output(print(path), unproven)
  expect_output(print(summary(path)), unproven)
})
