\name{best_path}
\alias{best_path}
\alias{print.divsuite_path}
\title{The best elimination path of a set and its tree}
\description{
  The elimination path whose distances add up to V(S), the order of the
  leaves of its tree and the tree itself: the figures of \command{divtree},
  each the same double.
}
\usage{
best_path(d, memory = NULL, threads = NULL, triangle = NULL)
\method{print}{divsuite_path}(x, ...)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 2 to 64
    elements, as in \code{\link{diversity}}.}
  \item{memory, threads, triangle}{as in \code{\link{diversity}}.}
  \item{x}{a result of \code{best_path}.}
  \item{...}{passed to the printing of the path.}
}
\value{
  A list of class \code{"divsuite_path"}:
  \item{path}{a data frame, one row per step from the first: the
    \code{representative} that stays, the \code{link} dropped beside it,
    their \code{distance} and the \code{cumulated} total.}
  \item{leaves}{the names of the elements in the order of the leaves of the
    tree.}
  \item{diversity}{the path's total, V(S).}
  \item{tree}{the tree as an object of class \code{"phylo"}: each step joins
    the cluster of its link to that of its representative at the step's
    distance; the leaves stand at 0 (at the smallest distance when that is
    negative) and are drawn in the leaf order. Package \pkg{ape} draws it
    with \code{plot()}.}
}
\seealso{\code{\link{diversity}}}
\examples{
p <- best_path(dist(USArrests[1:12, ]))
p
if (requireNamespace("ape", quietly = TRUE)) plot(p$tree)
}
