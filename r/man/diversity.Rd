\name{diversity}
\alias{diversity}
\title{Diversity of a set}
\description{
  V(S), the diversity of a set of elements from their distances, by the
  closest-pair recursion: a set of two elements has the distance between
  them; a larger set takes its closest pair (i, j) and has
  V(S) = d(i, j) + max(V(S - i), V(S - j)). The value is the same double as
  \command{divdrop} gives for the same matrix (or \command{divpool}, when it
  is estimated).
}
\usage{
diversity(d, exact = TRUE, memory = NULL, threads = NULL, paths = 1000,
          seed = NULL, time_limit = NULL, triangle = NULL, replicates = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object, or a square numeric matrix (or data
    frame) whose row (or column) names name the elements; without names the
    elements are numbered. Its two halves must hold the same distances (see
    \code{triangle}); the diagonal is not read. Where a matrix has both row
    and column names they must be the same. Names may be of any length and
    hold any character. Or a result of \code{\link{element_losses}},
    \code{\link{group_losses}}, \code{\link{best_path}} or
    \code{\link{expected_diversity}}: its value is returned.}
  \item{exact}{\code{TRUE}: the exact value, for sets of 2 to 1,024 elements,
    by the method \command{divdrop --exact} takes (see Details).
    \code{FALSE}: sets of more than 30 elements are estimated as the best
    of \code{paths} random elimination paths, as \command{divpool} estimates
    them (any number of elements); smaller sets stay exact.}
  \item{memory}{the most bytes the exact calculation may use, as a number
    or as the programs' \option{--memory} writes it (\code{"512M"},
    \code{"4G"}: K, M, G or T, powers of 1024); \code{NULL} takes their default: the
    smallest of half the physical memory, the memory available and the
    control group's limit (the job's on Windows), as they stand at the first
    call of the session.}
  \item{threads}{the threads the exact calculation may use (1 to 1024), as
    the programs' \option{--threads}; \code{NULL} takes the option
    \code{divsuite.threads} where it is set, else half the processors the R
    process may use (those of its CPU set, its affinity mask on Windows, or
    fewer where its control group's CPU quota is smaller), so that a shared
    machine keeps room for others; 2 at most where R CMD check limits the
    cores (\env{_R_CHECK_LIMIT_CORES_}). \code{\link{divsuite_settings}()}
    shows them. The value does not depend on it.}
  \item{paths}{the number of random paths of an estimate.}
  \item{seed}{the seed of the random paths (0 to 2^32 - 1); \code{NULL}
    draws one from R's generator, so that \code{set.seed()} repeats an
    estimate. The same seed gives the paths \command{divpool} tosses when
    its clock stands at that second.}
  \item{time_limit}{\code{NULL}, or the seconds the exact calculation may
    take, as the programs' \option{--time-limit}. A calculation stopped by
    it returns \code{NA} with the attributes \code{low} and \code{high},
    two ends that hold V(S), and \code{exact} (\code{FALSE}), with a
    warning.}
  \item{triangle}{which half of a matrix to read: \code{NULL}, both, which
    must agree (to 1e-12 of the largest distance), unless one is all
    \code{NA}; \code{"upper"} or \code{"lower"}: that half alone, the other
    ignored. A \code{"dist"} object holds one half only.}
  \item{replicates}{\code{NULL}, or a list of two or more matrices or
    \code{"dist"} objects over the names of \code{d} (resampled estimates of
    its distances, as \code{\link{read_distances}} reads a file of several),
    each read as \code{d} is and matched to it by name, in any order; a
    replicate that misses a name of \code{d} or has another is an error
    naming both. Needs the exact calculation. Each replicate is computed in
    turn with \code{memory} and \code{threads}, and \code{time_limit}
    counted anew from its own start, as the programs'
    \option{--replicate-time-limit}; \code{setTimeLimit()} and Ctrl-C end
    the call with R's error and no result.}
}
\value{
  A number, V(S); see \code{time_limit} for a calculation it stopped. Of a
  result: the V(S) it holds (its attribute \code{"diversity"};
  \code{x$diversity} of a path, \code{x$expected}, E, of an expected
  diversity); a table that has lost it (after selecting columns or a verb
  of \pkg{dplyr}) is an error. With \code{replicates}, V(S) carries the
  figures over them as \command{divdrop}'s \file{m_replicates.txt} gives
  them in its row \code{V(S)}: the attributes \code{replicates} (their
  number), \code{mean}, \code{sd} (with R - 1 in the denominator),
  \code{q025} and \code{q975} (the 2.5 and 97.5 \% points, as
  \code{quantile()} computes them by default); where \code{time_limit}
  stopped some replicate, these hold the figures by the lower ends of its
  values, \code{mean_upper}, \code{q025_upper} and \code{q975_upper} those by
  the upper ends, with a warning.
}
\details{
  The exact calculation takes the method the programs' \option{--exact}
  takes: the memo, which remembers V of every subset it meets up to the
  memory limit (beyond 40 elements it may need gigabytes), or, for sets
  that lie close to a tree and wherever the memo would pass the limit, the
  pruned search, which proves bounds in a table of fixed size and takes sets
  of up to 1,024 elements. Sets far from a tree may take long:
  \code{time_limit} bounds the time and gives the values found and
  intervals for the others. The memo alone stops with an error when the
  limit leaves no room even for the search's first table.

  Ctrl-C ends a long call with R's interrupt; \code{setTimeLimit()} and
  \code{R.utils::withTimeout()} end it with R's own error (\dQuote{reached
  elapsed time limit}), which \code{tryCatch(error = )} catches. Either way
  no partial result is returned and the session goes on.

  In an interactive session where the package \pkg{cli} is installed, a
  long call draws its progress; \code{options(divsuite.progress = FALSE)}
  turns it off, \code{TRUE} turns it on in scripts too.

  A matrix whose halves differ is an error that names the first pair that
  differs: R's \code{\link[stats]{as.dist}()} reads the lower half, the
  programs' files their upper one, and the two would give different values.

  \code{best_path(d)$diversity} is \command{divtree}'s total, the running
  sum of the best path's distances: the same value, V(S), added up along
  the path.
}
\seealso{\code{\link{element_losses}}, \code{\link{group_losses}},
  \code{\link{best_path}}, \code{\link{expected_diversity}}}
\examples{
d <- dist(USArrests[1:12, ])
diversity(d)
diversity(as.matrix(d))   # the same
diversity(element_losses(d))   # the same, from a result

# City names of any length; the estimate of a larger set
diversity(eurodist)
diversity(dist(matrix(runif(80), 40)), exact = FALSE, seed = 1)
}
