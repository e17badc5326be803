# The tree of the best path as ape's phylo: the leaves drawn in the leaf
# order, each row of the path the join of its two elements at half its
# distance, as ape's trees from hclust stand.

test_that("the phylo tree holds the leaf order and the path's heights, halved", {
  skip_if_not_installed("ape")
  set.seed(6)
  shapes <- list(
    breeds = dist(USArrests[1:12, ]),
    random = dist_from_upper(15, runif(105)),
    ties = dist_from_upper(6, c(1, 1, 2, 2, 1, 1, 3, 3, 1, 2, 2, 1, 1, 1, 1)),
    two = dist_from_upper(2, 5, c("x", "y")),
    negative = dist_from_upper(4, c(-2, 1, 3, -1, 2, 4)))
  for (shape in names(shapes)) {
    path <- best_path(shapes[[shape]])
    tree <- path$tree
    expect_s3_class(tree, "phylo")
    problems <- grep("FATAL|MODERATE", capture.output(ape::checkValidPhylo(tree)), value = TRUE)
    expect_identical(problems, character(0), label = shape)
    tips <- tree$edge[tree$edge[, 2] <= length(tree$tip.label), 2]
    expect_identical(tree$tip.label[tips], path$leaves, label = shape)
    expect_true(ape::is.ultrametric(tree), label = shape)
    depth <- ape::node.depth.edgelength(tree)
    # The leaves stand at 0, or at half the smallest distance when it is
    # negative.
    height <- max(depth) - depth + min(0, path$path$distance) / 2
    for (k in seq_len(nrow(path$path))) {
      join <- ape::getMRCA(tree, c(path$path$representative[k], path$path$link[k]))
      expect_equal(height[join], path$path$distance[k] / 2, tolerance = 1e-12,
                   label = paste(shape, "row", k))
    }
  }
})
