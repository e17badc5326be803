\name{best_path}
\alias{best_path}
\title{The best elimination path of a set and its tree}
\description{
  The elimination path whose distances add up to V(S), the order of the
  leaves of its tree and the tree itself: the figures of \command{divtree},
  each the same double.
}
\usage{
best_path(d, memory = NULL, threads = NULL, time_limit = NULL, triangle = NULL,
          replicates = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 2 to
    1,024 elements, as in \code{\link{diversity}}.}
  \item{memory, threads, triangle}{as in \code{\link{diversity}}.}
  \item{time_limit}{as in \code{\link{diversity}}: a search stopped by it
    gives the best path it found, and says so in a warning and when
    printed.}
  \item{replicates}{as in \code{\link{diversity}}: the support of each
    join over them, as \command{divtree}'s \option{--replicates} gives it;
    a replicate whose search \code{time_limit} stopped counts with the best
    path it found, with a warning.}
}
\value{
  A list of class \code{"divsuite_path"}, whose methods print and summarise
  it, draw its tree and convert it (\code{\link{divsuite_path}}):
  \item{path}{a data frame, one row per step from the first: the
    \code{representative} that stays, the \code{link} dropped beside it,
    their \code{distance} and the \code{cumulated} total; with
    \code{replicates}, as \command{divtree}'s \file{divtree_replicates.txt},
    the \code{support} of the step's join (the percent of the replicates
    whose best path's tree holds the same cluster) and the
    \code{replicates} that hold it.}
  \item{leaves}{the names of the elements in the order of the leaves of the
    tree.}
  \item{diversity}{the path's total, V(S) for the best path:
    \command{divtree}'s running sum, which \code{diversity()} of the path
    gives.}
  \item{proven}{whether the path is proven the best: always \code{TRUE}
    unless \code{time_limit} stopped the search.}
  \item{bound}{an upper bound of V(S): no path totals more (V(S) itself
    where proven).}
  \item{method}{the method of the values, \code{"memo"} or
    \code{"pruned search"}.}
  \item{tree}{the tree as an object of class \code{"phylo"}: each step joins
    the cluster of its link to that of its representative at half the
    step's distance, as R's trees from \code{\link[stats]{hclust}} stand,
    so that \code{\link[stats]{cophenetic}()} gives the distances of the
    joins; the leaves stand at 0 (at half the smallest distance when that is
    negative) and are drawn in the leaf order. \command{divtree}'s Newick
    and SVG files stand each join at its full distance. Package \pkg{ape}
    draws it with \code{plot()}. With \code{replicates}, each join's
    support, the nearest whole percent as \command{divtree}'s Newick labels
    give it, is its \code{node.label}, which \code{ape::write.tree()}
    writes.}
}
\seealso{\code{\link{diversity}}, \code{\link{divsuite_path}}}
\examples{
p <- best_path(dist(USArrests[1:12, ]))
p
if (requireNamespace("ape", quietly = TRUE)) plot(p)
plot(as.dendrogram(p))
}
