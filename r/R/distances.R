# The arguments as the engine takes them: a matrix of distances with its
# element names, the engine's settings, seeds. Each check stops with a
# message that names what is wrong.

# A `dist` object or a square numeric matrix: the matrix with every cell
# (only those above the diagonal are read) and the element names.
as_distances <- function(d, fewest = 2L, most = NULL, headroom = 2) {
  if (inherits(d, "dist")) {
    n <- attr(d, "Size")
    labels <- attr(d, "Labels")
    m <- as.matrix(d)
    dimnames(m) <- NULL
  } else {
    if (is.data.frame(d)) d <- as.matrix(d)
    if (!is.matrix(d) || !is.numeric(d)) {
      stop("`d` must be a \"dist\" object or a numeric matrix, not ",
           if (is.matrix(d)) paste("a", typeof(d), "matrix") else class(d)[1],
           call. = FALSE)
    }
    if (nrow(d) != ncol(d)) {
      stop("`d` must be square: it has ", nrow(d), " rows and ", ncol(d), " columns",
           call. = FALSE)
    }
    n <- nrow(d)
    labels <- rownames(d)
    columns <- colnames(d)
    if (!is.null(labels) && !is.null(columns) && !identical(labels, columns)) {
      stop("`d` is not symmetric in its names: its rows and columns must name the ",
           "same elements in the same order", call. = FALSE)
    }
    if (is.null(labels)) labels <- columns
    m <- d
    storage.mode(m) <- "double"
    dimnames(m) <- NULL
  }
  if (is.null(labels)) labels <- as.character(seq_len(n))
  labels <- as.character(labels)
  if (anyNA(labels) || any(labels == "")) {
    stop("every element of `d` needs a name: element ", which(is.na(labels) | labels == "")[1],
         " has none", call. = FALSE)
  }
  repeated <- unique(labels[duplicated(labels)])
  if (length(repeated) > 0) {
    stop("the names of `d` must be distinct: ", quoted(repeated), " stands more than once",
         call. = FALSE)
  }
  if (n < fewest) {
    stop("`d` must hold at least ", fewest, " elements; it has ", n, call. = FALSE)
  }
  if (!is.null(most) && n > most) {
    stop("`d` holds ", n, " elements; the exact calculation takes at most ", most,
         call. = FALSE)
  }
  upper <- m[upper.tri(m)]
  bad <- which(!is.finite(upper))
  if (length(bad) > 0) {
    cell <- which(upper.tri(m) & !is.finite(m), arr.ind = TRUE)[1, ]
    stop("the distance between ", labels[cell[1]], " and ", labels[cell[2]], " (row ", cell[1],
         ", column ", cell[2], ") is ", format(m[cell[1], cell[2]]),
         ", not a finite number", call. = FALSE)
  }
  # Every value is a sum of at most n - 1 distances; `headroom` times one must
  # stay a finite double, as the programs ask of their files.
  largest <- if (length(upper) > 0) max(abs(upper)) else 0
  if (!is.finite(headroom * (n - 1) * largest)) {
    stop("the distances are too large to be added up: the largest is ", format(largest),
         call. = FALSE)
  }
  list(matrix = m, names = labels, n = n)
}

quoted <- function(x) paste0("'", x, "'", collapse = ", ")

# The memory limit in bytes and the threads: the programs' defaults where
# NULL, as their --memory and --threads.
engine_settings <- function(memory, threads) {
  defaults <- .suite_defaults()
  if (is.null(memory)) {
    memory <- defaults$memory
  } else if (is.character(memory) && length(memory) == 1 && !is.na(memory)) {
    bytes <- .parse_size(memory)
    if (is.na(bytes)) {
      stop("`memory` must be a number of bytes, or one with K, M, G or T such as \"4G\"; not '",
           memory, "'", call. = FALSE)
    }
    memory <- bytes
  } else if (!is.numeric(memory) || length(memory) != 1 || is.na(memory) || memory < 1 ||
             memory >= 2^64 || memory != floor(memory)) {
    stop("`memory` must be a whole number of bytes, such as 4 * 2^30, or a size such as \"4G\"",
         call. = FALSE)
  }
  if (is.null(threads)) {
    threads <- defaults$threads
  } else if (!is.numeric(threads) || length(threads) != 1 || is.na(threads) ||
             threads != floor(threads) || threads < 1 || threads > defaults$most_threads) {
    stop("`threads` must be a whole number from 1 to ", defaults$most_threads, call. = FALSE)
  }
  list(memory = as.double(memory), threads = as.integer(threads))
}

# A seed of the random paths: drawn from R's generator where NULL, so that
# set.seed() repeats an estimate.
path_seed <- function(seed) {
  if (is.null(seed)) return(as.double(sample.int(.Machine$integer.max, 1)))
  whole_number(seed, "seed", 0, 2^32 - 1)
}

whole_number <- function(x, what, lowest, highest) {
  if (!is.numeric(x) || length(x) != 1 || is.na(x) || x != floor(x) || x < lowest ||
      x > highest) {
    stop("`", what, "` must be a whole number from ", format(lowest, scientific = FALSE),
         " to ", format(highest, scientific = FALSE, big.mark = ""), call. = FALSE)
  }
  as.double(x)
}

flag <- function(x, what) {
  if (!is.logical(x) || length(x) != 1 || is.na(x)) {
    stop("`", what, "` must be TRUE or FALSE", call. = FALSE)
  }
  x
}

# The number of random paths of an estimate, or 0 when the values are exact:
# exactly up to 64 elements with `exact`, else below divpool's threshold.
path_count <- function(n, exact, paths) {
  defaults <- .suite_defaults()
  if (exact || n < defaults$smallest_estimated_set) return(0L)
  as.integer(whole_number(paths, "paths", 1, .Machine$integer.max))
}
