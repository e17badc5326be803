diversity <- function(d, exact = TRUE, memory = NULL, threads = NULL, paths = 1000,
                      seed = NULL, time_limit = NULL, triangle = NULL, replicates = NULL) {
  if (is_result(d)) return(diversity_of(d))
  exact <- flag(exact, "exact")
  set <- as_distances(d, most = if (exact) .suite_defaults()$most_elements, triangle = triangle)
  matrices <- replicate_matrices(replicates, set, triangle)
  settings <- engine_settings(memory, threads, time_limit)
  count <- path_count(set$n, exact, paths)
  if (count > 0 && !is.null(matrices)) {
    stop("`replicates` needs the exact calculation", call. = FALSE)
  }
  seed <- if (count > 0) path_seed(seed) else 0
  figures <- .set_diversity(set$matrix, count, seed, settings$memory, settings$threads,
                            settings$time_limit, progress_bar("Calculating V(S)"))
  warn_unproven(figures$diversity)
  if (is.null(matrices)) return(figures$diversity)
  with_replicate_figures(figures$diversity, matrices, settings)
}

element_losses <- function(d, memory = NULL, threads = NULL, time_limit = NULL,
                           within = NULL, fst = NULL, triangle = NULL, replicates = NULL) {
  set <- as_distances(d, fewest = 3L, most = .suite_defaults()$most_elements,
                      triangle = triangle)
  matrices <- replicate_matrices(replicates, set, triangle)
  settings <- engine_settings(memory, threads, time_limit)
  scores <- within_of(within, fst, set$names)
  figures <- .element_losses(set$matrix, settings$memory, settings$threads, settings$time_limit,
                             progress_bar("Calculating every element's loss"), scores$within,
                             scores$fst)
  table <- data.frame(element = set$names, stringsAsFactors = FALSE)
  table <- loss_columns(table, figures, "elements' losses")
  if (!is.null(matrices)) table <- with_loss_replicates(table, figures, matrices, NULL, settings)
  new_losses(table, figures$diversity, method = figures$method)
}

group_losses <- function(d, groups, exact = TRUE, memory = NULL, threads = NULL,
                         paths = 1000, seed = NULL, time_limit = NULL, within = NULL, fst = NULL,
                         triangle = NULL, replicates = NULL) {
  exact <- flag(exact, "exact")
  set <- as_distances(d, most = if (exact) .suite_defaults()$most_elements, triangle = triangle)
  members <- group_members(groups, set$names)
  matrices <- replicate_matrices(replicates, set, triangle)
  settings <- engine_settings(memory, threads, time_limit)
  count <- path_count(set$n, exact, paths)
  if (count > 0 && !is.null(matrices)) {
    stop("`replicates` needs the exact calculation", call. = FALSE)
  }
  seed <- if (count > 0) path_seed(seed) else 0
  scores <- within_of(within, fst, set$names)
  figures <- .group_losses(set$matrix, lapply(members, function(m) m - 1L), count, seed,
                           settings$memory, settings$threads, settings$time_limit,
                           progress_bar("Calculating every group's loss"), scores$within,
                           scores$fst)
  table <- data.frame(group = names(members), size = lengths(members),
                      stringsAsFactors = FALSE)
  table <- loss_columns(table, figures, "groups' losses")
  if (!is.null(matrices)) {
    table <- with_loss_replicates(table, figures, matrices, lapply(members, function(m) m - 1L),
                                  settings)
  }
  new_losses(table, figures$diversity, estimated = count > 0,
             paths = if (count > 0) count, method = if (count == 0) figures$method)
}

# The losses' columns: where the time limit stopped the calculation, the
# rows not proven have no value but the two ends of their loss (`low`,
# `high`), and a warning says how many they are.
loss_columns <- function(table, figures, what) {
  table$without <- figures$without
  table$loss <- figures$loss
  table$loss_percent <- figures$loss_percent
  exact <- figures[["exact"]]  # absent when every row is exact
  open <- if (is.null(exact)) logical(0) else !exact
  if (!is.null(exact)) {
    table$without[open] <- NA
    table$loss[open] <- NA
    table$loss_percent[open] <- NA
    table$low <- figures$low
    table$high <- figures$high
    table$exact <- figures$exact
  }
  # The combined scores of `within` and `fst`, as divdrop's and divpool's
  # m_combined.txt and g_combined.txt have them.
  for (column in names(figures$combined)) {
    values <- figures$combined[[column]]
    table[[column]] <- if (startsWith(column, "rank_")) as.integer(values) else values
  }
  warn_unproven(figures$diversity, paste(sum(open), "of", nrow(table), what), sum(open) > 0)
  table
}

# The warning of a call stopped by its time limit: what is not proven and
# where its bounds are, V(S) among it when it is itself an interval.
warn_unproven <- function(v, rows = NULL, rows_open = FALSE) {
  v_open <- identical(attr(v, "exact"), FALSE)
  if (!v_open && !rows_open) return(invisible())
  v_text <- paste0("V(S) lies between ", format(attr(v, "low"), digits = 10), " and ",
                   format(attr(v, "high"), digits = 10), " (its attributes `low` and `high`)")
  message <- if (is.null(rows)) {
    paste0("V(S) is not proven within the time limit: it ", sub("^V\\(S\\) ", "", v_text))
  } else {
    paste0(rows, " are not proven within the time limit: columns `low` and `high` bound ",
           "their losses", if (v_open) paste0("; ", v_text))
  }
  warning(message, call. = FALSE)
}

# The groups as element numbers (1-based), each group's distinct members in
# the order given; a named list of names, or a vector with one group per
# element.
group_members <- function(groups, names) {
  if (is.list(groups) && !is.data.frame(groups)) {
    if (length(groups) == 0) stop("`groups` holds no group", call. = FALSE)
    labels <- names(groups)
    if (is.null(labels)) labels <- as.character(seq_along(groups))
    labels[is.na(labels) | labels == ""] <- as.character(which(is.na(labels) | labels == ""))
    members <- lapply(seq_along(groups), function(g) {
      group <- groups[[g]]
      if (is.factor(group)) group <- as.character(group)
      if (!is.character(group) || anyNA(group)) {
        stop("group ", quoted(labels[g]), " must be a character vector of element names",
             call. = FALSE)
      }
      index <- match(group, names)
      if (anyNA(index)) {
        stop("group ", quoted(labels[g]), " names ", quoted(group[is.na(index)]),
             ", not an element of `d`", call. = FALSE)
      }
      if (anyDuplicated(index)) {
        stop("group ", quoted(labels[g]), " names ", quoted(unique(group[duplicated(group)])),
             " more than once", call. = FALSE)
      }
      index
    })
    names(members) <- labels
  } else if (is.atomic(groups) || is.factor(groups)) {
    if (length(groups) != length(names)) {
      stop("`groups` assigns ", length(groups), " elements to groups; `d` has ",
           length(names), call. = FALSE)
    }
    if (!is.null(names(groups))) {
      order <- match(names, names(groups))
      if (anyNA(order) || anyDuplicated(names(groups))) {
        stop("the names of `groups` must be the elements of `d`, each once", call. = FALSE)
      }
      groups <- groups[order]
    }
    f <- as.factor(groups)
    members <- split(seq_along(names), f)
  } else {
    stop("`groups` must be a named list of element names, or a vector or factor with ",
         "the group of each element", call. = FALSE)
  }
  left <- vapply(members, function(m) length(names) - length(m), numeric(1))
  if (any(left < 2)) {
    stop("group ", quoted(names(members)[left < 2][1]),
         " leaves fewer than two elements", call. = FALSE)
  }
  members
}

best_path <- function(d, memory = NULL, threads = NULL, time_limit = NULL, triangle = NULL,
                      replicates = NULL) {
  set <- as_distances(d, most = .suite_defaults()$most_elements, triangle = triangle)
  matrices <- replicate_matrices(replicates, set, triangle)
  settings <- engine_settings(memory, threads, time_limit)
  figures <- .best_path(set$matrix, settings$memory, settings$threads, settings$time_limit,
                        progress_bar("Searching the best path"))
  if (!figures$proven) {
    warning("the best path is not proven within the time limit: no path totals more than ",
            format(figures$bound, digits = 10), "; the path found totals ",
            format(figures$diversity, digits = 10), call. = FALSE)
  }
  path <- data.frame(representative = set$names[figures$representative + 1L],
                     link = set$names[figures$link + 1L], distance = figures$distance,
                     cumulated = figures$cumulated, stringsAsFactors = FALSE)
  support <- path_support(matrices, figures, settings)
  path$support <- support$support
  path$replicates <- support$replicates
  new_path(path, leaves = set$names[figures$leaves + 1L], diversity = figures$diversity,
           tree = as_phylo(figures$tree, set$names, support$labels), proven = figures$proven,
           bound = figures$bound, method = figures$method)
}

expected_diversity <- function(d, risk, samples = NULL, seed = NULL, exact_limit = NULL,
                               memory = NULL, threads = NULL, triangle = NULL, draws = NULL) {
  result <- risk_run(d, risk, samples, seed, exact_limit, memory, threads, triangle, draws)
  attr(result, "decisions") <- NULL
  new_expected(result)
}

# expected_diversity()'s result; over ranges, or with `plan` (the checked
# costs and budget of conservation_plan()), the decisions' figures too, as
# its attribute "decisions".
risk_run <- function(d, risk, samples, seed, exact_limit, memory, threads, triangle, draws,
                     plan = NULL) {
  defaults <- .suite_defaults()
  set <- as_distances(d, most = defaults$most_risk_elements,
                      headroom = defaults$risk_headroom, triangle = triangle)
  ranges <- risk_ranges(risk, set$names, draws)
  # Over ranges, the call takes the middles as divrisk does.
  loss <- if (is.null(ranges)) risk_of(risk, set$names) else ranges$low
  settings <- engine_settings(memory, threads)
  samples <- if (is.null(samples)) 0 else whole_number(samples, "samples", 2, 2^40)
  seed <- path_seed(seed, 2^53)
  exact_limit <- if (is.null(exact_limit)) defaults$exact_limit else
    as.integer(whole_number(exact_limit, "exact_limit", 0, 62))
  progress <- progress_bar("Summing the scenarios")
  figures <- if (is.null(ranges) && is.null(plan)) {
    .expected_diversity(set$matrix, loss, samples, seed, exact_limit, settings$memory,
                        settings$threads, progress)
  } else {
    decisions_of(set, loss, ranges, plan, samples, seed, exact_limit, settings, progress)
  }
  elements <- data.frame(
    element = set$names, loss_probability = figures$loss, expected_if_kept = figures$if_kept,
    expected_if_lost = figures$if_lost, marginal = figures$marginal,
    potential = figures$potential, potential_percent = figures$potential / figures$expected * 100,
    rank = figures$rank, stringsAsFactors = FALSE)
  if (!figures$exact) {
    elements$marginal_se <- figures$marginal_se
    elements$potential_se <- figures$potential_se
  }
  elements$potential_percent[!is.finite(elements$potential_percent)] <- NA
  result <- list(expected = figures$expected, sd = figures$sd, exact = figures$exact,
                 elements = elements)
  if (figures$exact) {
    result$scenarios <- figures$scenarios
  } else {
    result$samples <- figures$samples
    result$seed <- seed
    result$expected_se <- figures$expected_se
    result$reason <- figures$reason
  }
  if (!is.null(ranges)) result <- with_draws(result, figures$draws, seed)
  if (!is.null(plan) || !is.null(ranges)) attr(result, "decisions") <- figures
  result
}

# Each element's own diversity (He, allelic richness) for the combined
# scores, in element order, and F_ST (NaN for none), as divdrop's --within
# and --fst take them; none without `within`.
within_of <- function(within, fst, names) {
  if (is.null(within)) {
    if (!is.null(fst)) stop("`fst` needs `within`, each element's own diversity", call. = FALSE)
    return(list(within = numeric(0), fst = NaN))
  }
  values <- element_values(within, names, "within", "value", "values")
  bad <- !is.finite(values) | values < 0
  if (any(bad)) {
    stop("the within value of ", quoted(names[bad][1]), " is ", format(values[bad][1]),
         ", not a finite number of at least 0", call. = FALSE)
  }
  if (!(sum(values) > 0)) {
    stop("every within value is 0: their mean is 0, and no element's share of it can be taken",
         call. = FALSE)
  }
  if (!is.null(fst) && (!is.numeric(fst) || length(fst) != 1 || is.na(fst) || fst < 0 ||
                        fst > 1)) {
    stop("`fst` must be a number from 0 to 1", call. = FALSE)
  }
  list(within = values, fst = if (is.null(fst)) NaN else as.double(fst))
}

# Every element's probability of loss, in element order.
risk_of <- function(risk, names) {
  risk <- element_values(risk, names, "risk", "probability", "probabilities")
  bad <- is.na(risk) | risk < 0 | risk > 1
  if (any(bad)) {
    stop("the probability of ", quoted(names[bad][1]), " is ", format(risk[bad][1]),
         ", not a number in [0, 1]", call. = FALSE)
  }
  risk
}

# One number per element, in element order, from `x`: a vector named by
# element, every element once, or one value per element in order.
element_values <- function(x, names, what, noun, nouns) {
  if (!is.numeric(x)) stop("`", what, "` must be a numeric vector of ", nouns, call. = FALSE)
  if (is.null(names(x))) {
    if (length(x) != length(names)) {
      stop("`", what, "` has ", length(x), " ", nouns, " without names; `d` has ",
           length(names), " elements", call. = FALSE)
    }
  } else {
    given <- names(x)
    unknown <- setdiff(given, names)
    if (length(unknown) > 0) {
      stop("`", what, "` names ", quoted(unknown), ", not an element of `d`", call. = FALSE)
    }
    if (anyDuplicated(given)) {
      stop("`", what, "` names ", quoted(unique(given[duplicated(given)])), " more than once",
           call. = FALSE)
    }
    missing <- setdiff(names, given)
    if (length(missing) > 0) {
      stop("`", what, "` has no ", noun, " for ", quoted(missing), call. = FALSE)
    }
    x <- x[match(names, given)]
  }
  unname(as.double(x))
}
