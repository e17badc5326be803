# The results as R objects: the tables of losses, the best path and the
# expected diversity, each with its V(S) (or E) at hand for diversity(), a
# print that says how the value was reached, a summary, a chart and the
# conversions R's other tools take.

# ---- Constructors ------------------------------------------------------------

# A table of element_losses() or group_losses(): one row per element or group,
# named by it; V(S) in the attribute "diversity", and whatever else the
# calculation says of itself (`estimated`, `paths`, `method`) as attributes.
new_losses <- function(table, diversity, ...) {
  rownames(table) <- row_names(table[[1]])
  attr(table, "diversity") <- diversity
  extra <- list(...)
  for (name in names(extra)) attr(table, name) <- extra[[name]]
  class(table) <- c("divsuite_losses", "data.frame")
  table
}

# Group names may repeat (a list's names are free); row names may not.
row_names <- function(names) {
  names <- as.character(names)
  if (anyDuplicated(names)) make.unique(names) else names
}

new_path <- function(path, leaves, diversity, tree, ...) {
  structure(list(path = path, leaves = leaves, diversity = diversity, tree = tree, ...),
            class = "divsuite_path")
}

new_expected <- function(result) {
  rownames(result$elements) <- result$elements$element
  class(result) <- "divsuite_expected"
  result
}

# The path's tree as ape's "phylo": tips numbered as the elements, joins
# after them from the root down, edges in preorder with each join's left
# child first, so that the tips are drawn in the leaf order. Each join stands
# at half its distance, as ape's trees from hclust do, so that cophenetic()
# gives the join distances back.
as_phylo <- function(tree, labels, support = NULL) {
  # Loaded where installed, ape's methods draw and print the tree.
  requireNamespace("ape", quietly = TRUE)
  n <- length(labels)
  parent <- integer(0)
  child <- integer(0)
  branch <- numeric(0)
  number <- integer(length(tree$element))  # each node's number in the tree
  next_join <- n + 1L
  visit <- function(node) {
    k <- node + 1L
    if (tree$element[k] >= 0) {
      number[k] <<- tree$element[k] + 1L
      return(invisible())
    }
    number[k] <<- next_join
    next_join <<- next_join + 1L
    for (side in c(tree$left[k], tree$right[k])) {
      parent <<- c(parent, number[k])
      branch <<- c(branch, (tree$height[k] - tree$height[side + 1L]) / 2)
      child <<- c(child, NA_integer_)
      at <- length(child)
      visit(side)
      child[at] <<- number[side + 1L]
    }
  }
  visit(tree$root)
  phylo <- list(edge = cbind(parent, child, deparse.level = 0), edge.length = branch,
                tip.label = labels, Nnode = n - 1L)
  # Each join's support, where ape keeps it: the joins follow the leaves,
  # one per row of the path.
  if (length(support) > 0) {
    joins <- seq(n + 1L, length(tree$element))
    phylo$node.label <- character(n - 1L)
    phylo$node.label[number[joins] - n] <- support[joins - n]
  }
  structure(phylo, class = "phylo", order = "cladewise")
}

# ---- V(S) of a result ------------------------------------------------------------

# Whether diversity() was given a result (or what is left of one) rather
# than distances. A table of distances is all numbers; every result table
# names its rows in a column of text.
is_result <- function(x) {
  inherits(x, c("divsuite_losses", "divsuite_path", "divsuite_expected")) ||
    (is.data.frame(x) && !all(vapply(x, is.numeric, NA)) &&
       any(c("element", "group", "representative") %in% names(x)))
}

diversity_of <- function(x) {
  if (inherits(x, "divsuite_path")) return(x$diversity)
  if (inherits(x, "divsuite_expected")) return(x$expected)
  value <- if (is.data.frame(x)) attr(x, "diversity")
  if (!is.null(value)) return(value)
  what <- if ("representative" %in% names(x)) {
    "the path table of best_path(), not distances"
  } else if ("potential" %in% names(x)) {
    "the table of elements of expected_diversity(), not distances"
  } else {
    paste("a table of losses without its V(S): its attribute \"diversity\" is gone, as",
          "dplyr's verbs and selecting columns drop it")
  }
  stop("`d` is ", what, ". Call diversity() on the result as its function returned it, ",
       "or on the distances", call. = FALSE)
}

# ---- Printing ---------------------------------------------------------------------

figure <- function(x) format(x, digits = 10)

# "V(S) = 4, exact (memo)": the value and how it was reached; a value
# stopped before it was proven shows its interval.
value_line <- function(value, what = "V(S)", estimated = FALSE, paths = NULL, method = NULL) {
  low <- attr(value, "low")
  high <- attr(value, "high")
  how <- if (!is.null(low) && !isTRUE(attr(value, "exact"))) {
    paste0("not proven: between ", figure(low), " and ", figure(high))
  } else if (isTRUE(estimated)) {
    paste("estimated from", if (is.null(paths)) "random paths" else paste(paths, "random paths"))
  } else {
    "exact"
  }
  if (!is.null(method)) how <- paste0(how, " (", method, ")")
  shown <- if (length(value) == 1 && is.na(value)) "" else paste(" =", figure(c(value)))
  paste0(what, shown, ", ", how)
}

method_of <- function(x) {
  method <- attr(x, "method")
  if (is.null(method) && is.list(x) && !is.data.frame(x)) method <- x$method
  method
}

# How many rows a stopped calculation left unproven, and what that means.
unproven_line <- function(table, what) {
  if (is.null(table$exact)) return(NULL)
  open <- sum(!table$exact, na.rm = TRUE)
  if (open == 0) return(NULL)
  paste0(open, " of ", nrow(table), " ", what, " not proven: their ", what_of(table),
         " lies between `low` and `high`")
}

what_of <- function(table) if ("potential" %in% names(table)) "potential" else "loss"

rows_of <- function(x) if ("group" %in% names(x)) "groups" else "elements"

print.divsuite_losses <- function(x, ...) {
  if (is.null(attr(x, "diversity"))) return(NextMethod())
  cat(value_line(attr(x, "diversity"), estimated = attr(x, "estimated"),
                 paths = attr(x, "paths"), method = method_of(x)), "\n", sep = "")
  note <- unproven_line(x, rows_of(x))
  if (!is.null(note)) cat(note, "\n", sep = "")
  # The names stand in the first column; row names would repeat them.
  print(as.data.frame(x), ..., row.names = FALSE)
  invisible(x)
}

print.divsuite_path <- function(x, ...) {
  cat(path_line(x), "\n", sep = "")
  print(x$path, ...)
  cat("leaf order:", x$leaves, "\n")
  invisible(x)
}

print.divsuite_expected <- function(x, ...) {
  cat(expected_line(x), "\n", sep = "")
  note <- unproven_line(x$elements, "elements")
  if (!is.null(note)) cat(note, "\n", sep = "")
  print(x$elements, ..., row.names = FALSE)
  if (!is.null(x$draws)) cat(draws_line(x), "\n", sep = "")
  invisible(x)
}

# A path not proven the best, as a calculation stopped at its limit leaves
# it, has a total that need not be V(S).
path_line <- function(x) {
  if (!identical(x$proven, FALSE)) {
    return(paste("Best elimination path:", value_line(x$diversity, method = method_of(x))))
  }
  paste0("Elimination path of total ", figure(c(x$diversity)), ", not proven the best path",
         if (!is.null(x$bound)) paste0(": V(S) is at most ", figure(x$bound)))
}

expected_line <- function(x) {
  how <- if (x$exact) {
    paste("exact over", format(x$scenarios, big.mark = ",", scientific = FALSE), "scenarios")
  } else {
    paste0("estimated from ", format(x$samples, big.mark = ",", scientific = FALSE),
           " samples (seed ", format(x$seed, scientific = FALSE), ", ", x$reason,
           "), standard error ", figure(x$expected_se))
  }
  method <- method_of(x)
  if (!is.null(method)) how <- paste0(how, " (", method, ")")
  paste0("E[V(Q)] = ", figure(x$expected), ", sd ", figure(x$sd), ", ", how)
}

# ---- Summaries --------------------------------------------------------------------

summary.divsuite_losses <- function(object, n = 5, ...) {
  table <- whole_losses(object)
  loss <- table$loss
  top <- order(-loss, na.last = NA)
  top <- top[seq_len(min(n, length(top)))]
  structure(list(
    line = value_line(attr(table, "diversity"), estimated = attr(table, "estimated"),
                      paths = attr(table, "paths"), method = method_of(table)),
    rows = rows_of(table), count = nrow(table), zero = sum(loss == 0, na.rm = TRUE),
    unproven = unproven_line(table, rows_of(table)),
    top = data.frame(name = table[[1]][top], loss = loss[top],
                     loss_percent = table$loss_percent[top], stringsAsFactors = FALSE)),
    class = "summary.divsuite_losses")
}

print.summary.divsuite_losses <- function(x, ...) {
  cat(x$line, "\n", x$count, " ", x$rows, ", ", x$zero, " of them adding nothing to V(S)\n",
      sep = "")
  if (!is.null(x$unproven)) cat(x$unproven, "\n", sep = "")
  cat("largest losses:\n")
  print(x$top, ..., row.names = FALSE)
  invisible(x)
}

# The table with its V(S) and losses, or an error that says what is missing.
whole_losses <- function(x) {
  diversity_of(x)
  if (!all(c("loss", "loss_percent") %in% names(x))) {
    stop("the table has lost its column `loss` or `loss_percent`", call. = FALSE)
  }
  x
}

summary.divsuite_path <- function(object, ...) {
  path <- object$path
  steps <- nrow(path)
  structure(list(line = path_line(object), count = length(object$leaves),
                 first = path[1, c("representative", "link", "distance")],
                 last = path[steps, c("representative", "link", "distance")]),
            class = "summary.divsuite_path")
}

print.summary.divsuite_path <- function(x, ...) {
  cat(x$line, "\n", x$count, " elements, ", x$count - 1, " steps\n", sep = "")
  cat("first step: ", x$first$link, " dropped beside ", x$first$representative, " at ",
      figure(x$first$distance), "\nlast step: ", x$last$link, " dropped beside ",
      x$last$representative, " at ", figure(x$last$distance), "\n", sep = "")
  invisible(x)
}

summary.divsuite_expected <- function(object, n = 5, ...) {
  elements <- object$elements
  z <- elements$loss_probability
  top <- order(elements$rank)
  top <- top[seq_len(min(n, length(top)))]
  columns <- intersect(c("element", "loss_probability", "potential", "potential_se",
                         "potential_percent"), names(elements))
  structure(list(line = expected_line(object), count = nrow(elements),
                 at_risk = sum(z > 0 & z < 1), safe = sum(z == 0), lost = sum(z == 1),
                 unproven = unproven_line(elements, "elements"),
                 top = as.data.frame(elements[top, columns, drop = FALSE],
                                     stringsAsFactors = FALSE)),
            class = "summary.divsuite_expected")
}

print.summary.divsuite_expected <- function(x, ...) {
  cat(x$line, "\n", x$count, " elements: ", x$at_risk, " at risk, ", x$safe, " safe, ",
      x$lost, " lost for certain\n", sep = "")
  if (!is.null(x$unproven)) cat(x$unproven, "\n", sep = "")
  cat("highest conservation potentials:\n")
  print(x$top, ..., row.names = FALSE)
  invisible(x)
}

# ---- Charts -----------------------------------------------------------------------

plot.divsuite_losses <- function(x, sort = TRUE, main = NULL, xlab = "loss of V(S)", ...) {
  table <- whole_losses(x)
  if (is.null(main)) main <- paste("What each", sub("s$", "", rows_of(table)), "adds to V(S)")
  low <- table$low
  high <- table$high
  # Over replicates, their 2.5 and 97.5 % points of each loss.
  if (is.null(low) && !is.null(table$loss_low)) {
    low <- table$loss_low
    high <- table$loss_high
  }
  bar_chart(table$loss, table[[1]], low, high, sort, main, xlab, ...)
}

# Potentials with two standard errors either side where they are estimates.
plot.divsuite_expected <- function(x, sort = TRUE, main = "Conservation potential",
                                   xlab = "potential (E lost with the element)", ...) {
  e <- x$elements
  low <- e$low
  high <- e$high
  if (!is.null(e$potential_se)) {
    low <- e$potential - 2 * e$potential_se
    high <- e$potential + 2 * e$potential_se
  }
  bar_chart(e$potential, e$element, low, high, sort, main, xlab, ...)
}

# Horizontal bars, the largest on top, with an interval drawn on each row
# that has one; a row without a value (not proven) shows its interval alone.
# The bars as drawn, from the bottom up, for text() or a test to take.
bar_chart <- function(value, names, low, high, sort, main, xlab, ...) {
  key <- value
  if (!is.null(high)) key[is.na(key)] <- high[is.na(key)]
  o <- if (sort) order(key, na.last = FALSE) else rev(seq_along(value))
  limits <- range(0, value, low, high, na.rm = TRUE, finite = TRUE)
  # A left margin as wide as the longest name, so that no name is cut.
  margins <- graphics::par("mai")
  margins[2] <- max(margins[2], max(graphics::strwidth(names, "inches")) + 0.3)
  old <- graphics::par(mai = margins)
  on.exit(graphics::par(old))
  y <- graphics::barplot(value[o], names.arg = names[o], horiz = TRUE, las = 1, xlim = limits,
                         main = main, xlab = xlab, ...)
  bars <- data.frame(name = names[o], value = value[o], low = NA_real_, high = NA_real_,
                     at = as.vector(y), stringsAsFactors = FALSE)
  if (!is.null(low) && !is.null(high)) {
    # A zero-length interval is the bar itself.
    drawn <- !is.na(low[o]) & !is.na(high[o]) & high[o] > low[o]
    bars$low[drawn] <- low[o][drawn]
    bars$high[drawn] <- high[o][drawn]
    if (any(drawn)) {
      graphics::arrows(bars$low[drawn], bars$at[drawn], bars$high[drawn], bars$at[drawn],
                       angle = 90, code = 3, length = 0.04)
    }
  }
  invisible(bars)
}

plot.divsuite_path <- function(x, ...) {
  if (!requireNamespace("ape", quietly = TRUE)) {
    stop("drawing the tree of a path needs package ape: install it, or draw ",
         "plot(as.dendrogram(p)) with R's own graphics", call. = FALSE)
  }
  ape::plot.phylo(x$tree, ...)
}

# ---- Conversions ------------------------------------------------------------------

as.data.frame.divsuite_losses <- function(x, row.names = NULL, optional = FALSE, ...) {
  attributes(x) <- list(names = names(x), row.names = attr(x, "row.names"),
                        class = "data.frame")
  plain_table(x, row.names)
}

as.data.frame.divsuite_path <- function(x, row.names = NULL, optional = FALSE, ...) {
  plain_table(x$path, row.names)
}

as.data.frame.divsuite_expected <- function(x, row.names = NULL, optional = FALSE, ...) {
  plain_table(x$elements, row.names)
}

plain_table <- function(table, row.names) {
  if (!is.null(row.names)) rownames(table) <- row.names
  table
}

as.phylo.divsuite_path <- function(x, ...) x$tree

# The path's tree as hclust's: each step merges the link's cluster into its
# representative's at the step's distance, so that cophenetic() gives the
# join distances; each merge has first the side drawn first, in leaf order.
as.hclust.divsuite_path <- function(x, ...) {
  labels <- x$tree$tip.label
  n <- length(labels)
  position <- match(labels, x$leaves)
  cluster <- -seq_len(n)  # each element's cluster: -element or its merge
  first <- numeric(n - 1)  # each merge's first position in the leaf order
  merge <- matrix(0L, n - 1, 2)
  at <- function(side) if (side < 0) position[-side] else first[side]
  for (k in seq_len(n - 1)) {
    rep <- match(x$path$representative[k], labels)
    sides <- c(cluster[match(x$path$link[k], labels)], cluster[rep])
    sides <- sides[order(c(at(sides[1]), at(sides[2])))]
    merge[k, ] <- sides
    first[k] <- at(sides[1])
    cluster[rep] <- k
  }
  structure(list(merge = merge, height = x$path$distance, order = match(x$leaves, labels),
                 labels = labels, method = "best elimination path", call = match.call(),
                 dist.method = NULL),
            class = "hclust")
}

as.dendrogram.divsuite_path <- function(object, ...) {
  stats::as.dendrogram(as.hclust.divsuite_path(object), ...)
}
