# Replicates of a set (resampled estimates of its distances): each read as
# `d` is, matched to the set's elements by name, and the figures over them as
# divdrop's and divpool's reports have them.

# The replicates as matrices in the order of `set`'s names; NULL for none.
replicate_matrices <- function(replicates, set, triangle = NULL) {
  if (is.null(replicates)) return(NULL)
  if (!is.list(replicates) || is.data.frame(replicates) || inherits(replicates, "dist")) {
    stop("`replicates` must be a list of matrices or \"dist\" objects", call. = FALSE)
  }
  if (length(replicates) < 2) {
    stop("`replicates` holds ", length(replicates), " matri",
         if (length(replicates) == 1) "x" else "ces", "; at least 2 are needed", call. = FALSE)
  }
  lapply(seq_along(replicates), function(r) {
    one <- tryCatch(as_distances(replicates[[r]], triangle = triangle), error = function(e) {
      stop("replicate ", r, ": ", sub("`d`", "the replicate", conditionMessage(e), fixed = TRUE),
           call. = FALSE)
    })
    other <- setdiff(one$names, set$names)
    if (length(other) > 0) {
      stop("replicate ", r, ": the name ", quoted(other[1]), " is not one of the names of `d`",
           call. = FALSE)
    }
    missing <- setdiff(set$names, one$names)
    if (length(missing) > 0) {
      stop("replicate ", r, ": the name ", quoted(missing[1]), " of `d` is missing",
           call. = FALSE)
    }
    order <- match(set$names, one$names)
    one$matrix[order, order, drop = FALSE]
  })
}

# V(S) with its figures over the replicates as attributes: `replicates`,
# `mean`, `sd`, `q025` and `q975`.
with_replicate_figures <- function(v, matrices, settings) {
  figures <- .diversity_replicates(matrices, settings$memory, settings$threads,
                                   settings$time_limit, progress_bar("Calculating the replicates"))
  attr(v, "replicates") <- length(matrices)
  attr(v, "mean") <- figures$mean
  attr(v, "sd") <- figures$sd
  attr(v, "q025") <- figures$low
  attr(v, "q975") <- figures$high
  if (figures$proven < length(matrices)) {
    attr(v, "mean_upper") <- figures$mean_upper
    attr(v, "q025_upper") <- figures$low_upper
    attr(v, "q975_upper") <- figures$high_upper
    warn_replicates_unproven(figures$proven, length(matrices))
  }
  v
}

# The columns of m_replicates.txt (g_replicates.txt) added to a table of
# losses, and V(S)'s figures over the replicates as its attribute
# "replicates".
with_loss_replicates <- function(table, figures, matrices, members, settings) {
  loss <- if (is.null(figures[["low"]])) figures$loss else figures$low
  summary <- .loss_replicates(matrices, members, loss, settings$memory, settings$threads,
                              settings$time_limit,
                              progress_bar("Calculating the replicates' losses"))
  for (column in names(summary$columns)) {
    values <- summary$columns[[column]]
    table[[column]] <- if (startsWith(column, "rank") || column == "proven") {
      as.integer(values)
    } else {
      values
    }
  }
  v <- summary$diversity
  attr(table, "replicates") <- list(count = length(matrices), mean = v$mean, sd = v$sd,
                                    low = v$low, high = v$high)
  if (summary$partial) {
    warn_replicates_unproven(min(table$proven, v$proven), length(matrices))
  }
  table
}

warn_replicates_unproven <- function(proven, count) {
  warning("the time limit stopped ", count - proven, " of ", count, " replicates: ",
          "columns ending in `_upper` hold the figures by the upper ends", call. = FALSE)
}

# The support of each row of the best path over the replicates (none
# without them): `support` in percent and `replicates`, the columns of
# divtree_replicates.txt, and `labels`, the joins' labels of its Newick.
path_support <- function(matrices, figures, settings) {
  if (is.null(matrices)) return(list())
  rows <- seq_along(figures$distance)
  support <- .path_support(matrices, figures$representative[rows], figures$link[rows],
                           settings$memory, settings$threads, settings$time_limit,
                           progress_bar("Searching the replicates' best paths"))
  if (support$proven < length(matrices)) {
    warning("the time limit stopped the search of ", length(matrices) - support$proven,
            " of ", length(matrices), " replicates: their best paths found count",
            call. = FALSE)
  }
  support$replicates <- as.integer(support$replicates)
  support
}
