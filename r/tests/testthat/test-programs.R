# Every figure the same double as the programs' own functions give for the
# bundled examples.

test_that("element losses and V(S) are divdrop's", {
  f <- program_figures()
  breeds <- example_matrix(f, "breeds12")
  losses <- element_losses(breeds)
  expect_identical(losses$element, f$breeds12.names)
  expect_identical(bits(attr(losses, "diversity")), f$divdrop.diversity)
  expect_identical(bits(diversity(breeds)), f$divdrop.diversity)
  for (column in c("without", "loss", "loss_percent")) {
    expect_identical(bits(losses[[column]]), f[[paste0("divdrop.", column)]], label = column)
  }
})

test_that("the figures over the replicates are divdrop --exact --replicates", {
  f <- program_figures()
  breeds <- example_matrix(f, "breeds12")
  replicates <- read_distances(file.path(Sys.getenv("DIVSUITE_EXAMPLES"),
                                         "breeds12_replicates.txt"))
  losses <- element_losses(breeds, replicates = replicates)
  v <- attr(losses, "replicates")
  expect_identical(bits(c(v$mean, v$sd, v$low, v$high)), f$divdrop.replicates.diversity)
  d <- diversity(breeds, replicates = replicates)
  expect_identical(bits(c(attr(d, "mean"), attr(d, "sd"), attr(d, "q025"), attr(d, "q975"))),
                   f$divdrop.replicates.diversity)
  for (column in c("loss_mean", "loss_sd", "loss_low", "loss_high", "percent_mean",
                   "percent_low", "percent_high")) {
    expect_identical(bits(losses[[column]]), f[[paste0("divdrop.replicates.", column)]],
                     label = column)
  }
})

test_that("the best path, its total and the leaf order are divtree's", {
  f <- program_figures()
  path <- best_path(example_matrix(f, "breeds12"))
  expect_identical(bits(path$path$distance), f$divtree.distance)
  expect_identical(bits(path$path$cumulated), f$divtree.cumulated)
  expect_identical(bits(path$diversity), tail(f$divtree.cumulated, 1))
  expect_identical(path$leaves, f$breeds12.names[as.numeric(f$divtree.leaves) + 1])
})

test_that("expected diversity, exact and estimated, is divrisk's", {
  f <- program_figures()
  breeds <- example_matrix(f, "breeds12")
  risk <- setNames(as.numeric(f$divrisk.loss), f$breeds12.names)
  # divrisk's defaults: exact here; estimated with --samples=10000 and its
  # default seed, which the package does not take unless told.
  runs <- list(exact = expected_diversity(breeds, risk),
               estimated = expected_diversity(breeds, risk, samples = 10000,
                                              seed = divsuite:::.suite_defaults()$seed))
  for (kind in names(runs)) {
    r <- runs[[kind]]
    key <- function(figure) f[[paste0("divrisk.", kind, ".", figure)]]
    expect_identical(r$exact, kind == "exact")
    expect_identical(bits(r$expected), key("expected"), label = kind)
    expect_identical(bits(r$sd), key("sd"), label = kind)
    columns <- c(if_kept = "expected_if_kept", if_lost = "expected_if_lost",
                 marginal = "marginal", potential = "potential")
    for (figure in names(columns)) {
      expect_identical(bits(r$elements[[columns[[figure]]]]), key(figure),
                       label = paste(kind, figure))
    }
  }
})

test_that("group losses, exact and by seeded random paths, are divpool's", {
  f <- program_figures()
  pool <- example_matrix(f, "pool40")
  keys <- grep("^divpool\\.group\\.", names(f), value = TRUE)
  groups <- setNames(f[keys], sub("divpool.group.", "", keys, fixed = TRUE))
  # divpool's random paths toss the same seeded coin: V(S) first, then each
  # group in turn.
  runs <- list(exact = group_losses(pool, groups),
               estimated = group_losses(pool, groups, exact = FALSE, paths = 1000,
                                        seed = 12345))
  for (kind in names(runs)) {
    table <- runs[[kind]]
    expect_identical(table$group, names(groups))
    expect_identical(attr(table, "estimated"), kind == "estimated")
    expect_identical(bits(attr(table, "diversity")), f[[paste0("divpool.", kind, ".diversity")]])
    for (column in c("without", "loss", "loss_percent")) {
      expect_identical(bits(table[[column]]), f[[paste0("divpool.", kind, ".", column)]],
                       label = paste(kind, column))
    }
  }
  expect_identical(bits(diversity(pool, exact = FALSE, paths = 1000, seed = 12345)),
                   f$divpool.estimated.diversity)
})
