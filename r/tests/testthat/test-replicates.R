# Figures over replicates against divdrop's m_replicates.txt on the bundled
# example, and the replicates' matching by name.

bundled_replicates <- function() {
  examples <- Sys.getenv("DIVSUITE_EXAMPLES")
  skip_if(examples == "", "no bundled examples (DIVSUITE_EXAMPLES)")
  list(set = read_distances(file.path(examples, "breeds12.txt")),
       replicates = read_distances(file.path(examples, "breeds12_replicates.txt")))
}

# A row's figures as the reports print them: ranks whole, the others with
# six decimals.
report_text <- function(values, columns) {
  text <- ifelse(grepl("^rank", columns), sprintf("%d", as.integer(values)),
                 sprintf("%f", values))
  unname(ifelse(is.na(values), "NA", text))
}

test_that("the replicates' figures are divdrop's m_replicates.txt", {
  dir <- run_program("divdrop", c("--exact", "--replicates=breeds12_replicates.txt",
                                  "breeds12.txt"))
  b <- bundled_replicates()
  rows <- report_fields(file.path(dir, "m_replicates.txt"))
  columns <- rows[[1]][-1]
  elements <- rownames(b$set)
  singletons <- as.list(elements)
  names(singletons) <- elements
  cases <- list(
    element_losses = element_losses(b$set, replicates = b$replicates),
    # Groups of one element each lose what the elements lose.
    group_losses = group_losses(b$set, singletons, replicates = b$replicates)
  )
  for (case in names(cases)) {
    table <- cases[[case]]
    got <- lapply(seq_len(nrow(table)), function(k) {
      c(elements[k], report_text(vapply(columns, function(column) {
        as.numeric(table[[column]][k])
      }, 0), columns))
    })
    expect_identical(got, rows[-(1:2)], info = case)
    v <- attr(table, "replicates")
    expect_identical(sprintf("%f", c(v$mean, v$sd, v$low, v$high)), rows[[2]][3:6], info = case)
  }
  v <- diversity(b$set, replicates = b$replicates)
  expect_identical(sprintf("%f", c(v, attr(v, "mean"), attr(v, "sd"), attr(v, "q025"),
                                   attr(v, "q975"))), rows[[2]][2:6])
  expect_identical(attr(v, "replicates"), 100L)
})

test_that("replicates are matched to the elements by name", {
  d <- from_upper(4, c(3, 5, 4, 6, 5, 2), c("a", "b", "c", "d"))
  twice <- d * 1.1
  shuffled <- twice[c(3, 1, 4, 2), c(3, 1, 4, 2)]
  expect_identical(element_losses(d, replicates = list(d, shuffled)),
                   element_losses(d, replicates = list(d, twice)))
  expect_identical(diversity(as.dist(d), replicates = list(as.dist(shuffled), d)),
                   diversity(d, replicates = list(twice, d)))
  other <- d
  dimnames(other) <- list(c("a", "b", "c", "e"), c("a", "b", "c", "e"))
  errors <- list(
    list(list(d, other), "replicate 2: the name 'e' is not one of the names of `d`"),
    list(list(d, d[1:3, 1:3]), "replicate 2: the name 'd' of `d` is missing"),
    list(list(d), "`replicates` holds 1 matrix; at least 2 are needed"),
    list(d, "`replicates` must be a list"),
    list(list(d, "x"), "replicate 2: the replicate must be a \"dist\" object")
  )
  for (e in errors) {
    expect_error(element_losses(d, replicates = e[[1]]), e[[2]], fixed = TRUE)
    expect_error(diversity(d, replicates = e[[1]]), e[[2]], fixed = TRUE)
  }
})

test_that("best_path's support is divtree's, in the report and as the tree's labels", {
  skip_if_not_installed("ape")
  dir <- run_program("divtree", c("--exact", "--newick", "--replicates=breeds12_replicates.txt",
                                  "breeds12.txt"))
  b <- bundled_replicates()
  path <- best_path(b$set, replicates = b$replicates)
  rows <- report_fields(file.path(dir, "divtree_replicates.txt"))
  expect_identical(lapply(rows[-1], `[`, 3:4),
                   unname(Map(function(support, held) c(sprintf("%f", support),
                                                          sprintf("%d", held)),
                              path$path$support, path$path$replicates)))
  tree <- ape::as.phylo(path)
  back <- ape::read.tree(text = ape::write.tree(tree))
  expect_identical(back$node.label,
                   ape::read.tree(file.path(dir, "divtree_output.nwk"))$node.label)
  expect_identical(back$node.label, tree$node.label)
  expect_null(ape::as.phylo(best_path(b$set))$node.label)
})

test_that("the chart draws the replicates' points and estimates take no replicates", {
  d <- from_upper(4, c(3, 5, 4, 6, 5, 2), c("a", "b", "c", "d"))
  losses <- element_losses(d, replicates = list(d, d * 1.2, d * 0.9))
  pdf(NULL)
  on.exit(dev.off())
  bars <- plot(losses, sort = FALSE)
  expect_identical(bars$low, rev(losses$loss_low))
  expect_identical(bars$high, rev(losses$loss_high))
  big <- as.matrix(dist(seq_len(31)))
  dimnames(big) <- list(paste0("e", 1:31), paste0("e", 1:31))
  expect_error(diversity(big, exact = FALSE, replicates = list(big, big)),
               "`replicates` needs the exact calculation", fixed = TRUE)
  expect_error(group_losses(big, list(g = "e1"), exact = FALSE, replicates = list(big, big)),
               "`replicates` needs the exact calculation", fixed = TRUE)
})
