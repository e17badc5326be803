# The arguments as the engine takes them: a matrix of distances with its
# element names, the engine's settings, seeds. Each check stops with a
# message that names what is wrong.

# A `dist` object or a square numeric matrix: the matrix with every cell
# (the engine reads those above the diagonal) and the element names. A
# matrix's two halves must agree unless `triangle` names the one to read.
as_distances <- function(d, fewest = 2L, most = NULL, headroom = 2, triangle = NULL) {
  if (!is.null(triangle) &&
      !(is.character(triangle) && length(triangle) == 1 && triangle %in% c("upper", "lower"))) {
    stop("`triangle` must be NULL (both halves of the matrix agree), \"upper\" or \"lower\"",
         call. = FALSE)
  }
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
  half <- if (inherits(d, "dist")) "upper" else half_to_read(m, labels, triangle)
  if (half == "lower") m <- t(m)
  upper <- m[upper.tri(m)]
  bad <- which(!is.finite(upper))
  if (length(bad) > 0) {
    cell <- which(upper.tri(m) & !is.finite(m), arr.ind = TRUE)[1, ]
    value <- m[cell[1], cell[2]]
    if (half == "lower") cell <- rev(cell)  # as it stands in `d`
    stop("the distance between ", labels[cell[1]], " and ", labels[cell[2]], " (row ", cell[1],
         ", column ", cell[2], ") is ", format(value),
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

# The half of the matrix to read, "upper" or "lower": the one named, else
# the one that holds numbers where the other is all NA, else either when
# they agree to 1e-12 of the largest distance (R's as.dist() reads the lower
# one, the programs' files the upper).
half_to_read <- function(m, labels, triangle) {
  if (!is.null(triangle)) return(triangle)
  upper <- m[upper.tri(m)]
  lower <- t(m)[upper.tri(m)]
  if (all(is.na(lower))) return("upper")
  if (all(is.na(upper))) return("lower")
  largest <- max(0, abs(c(upper, lower))[is.finite(c(upper, lower))])
  # The same NA or infinity in both halves agrees: the check of the values
  # names it as what it is.
  same <- (is.finite(upper) & is.finite(lower) & abs(upper - lower) <= 1e-12 * largest) |
    (!is.finite(upper) & identical_cells(upper, lower))
  if (all(same)) return("upper")
  cells <- which(upper.tri(m), arr.ind = TRUE)[!same, , drop = FALSE]
  cell <- cells[order(cells[, 1], cells[, 2])[1], ]
  i <- cell[[1]]
  j <- cell[[2]]
  shown <- distinct_figures(m[i, j], m[j, i])
  stop("`d` is not symmetric: its distance between ", labels[i], " and ", labels[j], " is ",
       shown[1], " above the diagonal (row ", i, ", column ", j, ") but ", shown[2],
       " below it; give triangle = \"upper\" or \"lower\" to read one half alone, or ",
       "as.dist(d) to read the lower one", call. = FALSE)
}

identical_cells <- function(a, b) {
  (is.na(a) & is.na(b) & is.nan(a) == is.nan(b)) | (!is.na(a) & !is.na(b) & a == b)
}

# Two numbers with as few digits as show them different.
distinct_figures <- function(a, b) {
  for (digits in 7:17) {
    shown <- c(format(a, digits = digits), format(b, digits = digits))
    if (shown[1] != shown[2]) break
  }
  shown
}

quoted <- function(x) paste0("'", x, "'", collapse = ", ")

# The memory limit in bytes, the threads and the time limit in seconds (0:
# none): the defaults of divsuite_settings() where NULL, as the programs'
# --memory, --threads and --time-limit.
engine_settings <- function(memory, threads, time_limit = NULL) {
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
  threads <- if (is.null(threads)) default_threads()$threads else
    thread_count(threads, "`threads`")
  if (is.null(time_limit)) {
    time_limit <- 0
  } else if (!is.numeric(time_limit) || length(time_limit) != 1 || is.na(time_limit) ||
             !(time_limit > 0) || !is.finite(time_limit)) {
    stop("`time_limit` must be a number of seconds above 0, such as 60", call. = FALSE)
  }
  list(memory = as.double(memory), threads = threads, time_limit = as.double(time_limit))
}

thread_count <- function(threads, what) {
  most <- .suite_defaults()$most_threads
  if (!is.numeric(threads) || length(threads) != 1 || is.na(threads) ||
      threads != floor(threads) || threads < 1 || threads > most) {
    stop(what, " must be a whole number from 1 to ", most, call. = FALSE)
  }
  as.integer(threads)
}

# The threads a call takes when not told: the option divsuite.threads, else
# half the processors this process may use, so that a shared machine keeps
# room for others; 2 at most under R CMD check's limit of cores.
default_threads <- function() {
  processors <- .suite_defaults()$processors
  option <- getOption("divsuite.threads")
  if (!is.null(option)) {
    return(list(threads = thread_count(option, "the option divsuite.threads"),
                source = "the option divsuite.threads"))
  }
  if (tolower(Sys.getenv("_R_CHECK_LIMIT_CORES_", "false")) != "false") {
    return(list(threads = min(2L, processors), source = "R CMD check's limit of cores"))
  }
  list(threads = max(1L, processors %/% 2L),
       source = paste("half the", processors, "processors this process may use"))
}

divsuite_settings <- function() {
  defaults <- .suite_defaults()
  threads <- default_threads()
  structure(list(threads = threads$threads, threads_source = threads$source,
                 processors = defaults$processors, memory = defaults$memory,
                 progress = shows_progress()),
            class = "divsuite_settings")
}

print.divsuite_settings <- function(x, ...) {
  cat("threads: ", x$threads, " (", x$threads_source, ")\n", sep = "")
  cat("memory:  ", .format_size(x$memory), " (the smallest of half the physical memory, ",
      "the memory available and the control group's limit)\n", sep = "")
  cat("progress:", if (x$progress) "drawn by cli for long calls" else
    "not drawn (a session that is not interactive, cli not installed, or the option divsuite.progress)",
    "\n")
  invisible(x)
}

# Whether long calls draw their progress: in an interactive session where
# cli is installed, unless options(divsuite.progress = FALSE); scripts and
# logs see nothing, unless the option is TRUE.
shows_progress <- function() {
  isTRUE(getOption("divsuite.progress", interactive())) && requireNamespace("cli", quietly = TRUE)
}

# A function that draws a long call's progress with cli, or NULL where none
# is shown. The bar belongs to the frame of the function that asks for it and
# ends with it.
progress_bar <- function(what, envir = parent.frame()) {
  if (!shows_progress()) return(NULL)
  id <- NULL
  function(done, total) {
    if (done >= total) {
      # cli ends a bar that reaches its total; a later phase starts one anew.
      if (!is.null(id)) cli::cli_progress_done(id = id, .envir = envir)
      id <<- NULL
      return(invisible())
    }
    if (is.null(id)) id <<- cli::cli_progress_bar(what, total = total, .envir = envir)
    cli::cli_progress_update(id = id, set = done, total = total, .envir = envir)
  }
}

# A seed of an estimate: drawn from R's generator where NULL, so that
# set.seed() repeats the estimate.
path_seed <- function(seed, highest = 2^32 - 1) {
  if (is.null(seed)) return(as.double(sample.int(.Machine$integer.max, 1)))
  whole_number(seed, "seed", 0, highest)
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

read_distances <- function(file, format = "auto") {
  if (!is.character(file) || length(file) != 1 || is.na(file)) {
    stop("`file` must be the name of a file", call. = FALSE)
  }
  if (!is.character(format) || length(format) != 1 || is.na(format)) {
    stop("`format` must be one word, such as \"auto\" or \"phylip\"", call. = FALSE)
  }
  if (!file.exists(file) || dir.exists(file)) stop("no file ", file, call. = FALSE)
  bytes <- readBin(file, "raw", file.info(file)$size)
  read <- .read_distances(bytes, format, file)
  matrices <- lapply(read$matrices, function(m) {
    structure(m, format = read$format)
  })
  if (length(matrices) == 1) matrices[[1]] else matrices
}
