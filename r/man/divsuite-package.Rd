\name{divsuite-package}
\alias{divsuite-package}
\alias{divsuite}
\docType{package}
\title{Diversity of a set of elements from their distances}
\description{
  The diversity suite's calculations in R, with the same C++ engine as its
  console programs and the same numbers: \code{\link{diversity}} (V(S)),
  \code{\link{element_losses}} (\command{divdrop}), \code{\link{group_losses}}
  (\command{divpool}), \code{\link{best_path}} (\command{divtree}) and
  \code{\link{expected_diversity}} (\command{divrisk}). Each takes a
  \code{"dist"} object or a named square numeric matrix, computes exactly for
  up to 64 elements and can be interrupted with Ctrl-C.
}
\examples{
d <- dist(USArrests[1:10, ])
diversity(d)
head(element_losses(d))
}
