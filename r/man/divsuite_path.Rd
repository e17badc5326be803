\name{divsuite_path}
\alias{divsuite_path}
\alias{print.divsuite_path}
\alias{summary.divsuite_path}
\alias{print.summary.divsuite_path}
\alias{plot.divsuite_path}
\alias{as.data.frame.divsuite_path}
\alias{as.phylo.divsuite_path}
\alias{as.hclust.divsuite_path}
\alias{as.dendrogram.divsuite_path}
\title{The best path: printing, summary, its tree}
\description{
  The result of \code{\link{best_path}} is a list of class
  \code{"divsuite_path"}; these methods print and summarise it, draw its
  tree and convert the tree to the classes of R's other tools.
}
\usage{
\method{print}{divsuite_path}(x, ...)
\method{summary}{divsuite_path}(object, ...)
\method{print}{summary.divsuite_path}(x, ...)
\method{plot}{divsuite_path}(x, ...)
\method{as.data.frame}{divsuite_path}(x, row.names = NULL, optional = FALSE, ...)
\method{as.phylo}{divsuite_path}(x, ...)
\method{as.hclust}{divsuite_path}(x, ...)
\method{as.dendrogram}{divsuite_path}(object, ...)
}
\arguments{
  \item{x, object}{a result of \code{best_path} (or, for \code{print}, of
    \code{summary}).}
  \item{row.names}{\code{NULL} keeps the path's step numbers; else the row
    names to give it.}
  \item{optional}{not used.}
  \item{...}{passed to the printing of the path (\code{print}), to
    \pkg{ape}'s \code{plot.phylo} (\code{plot}), to
    \code{\link[stats]{as.dendrogram}} (\code{as.dendrogram}); else not
    used.}
}
\details{
  \code{print} shows V(S), the path's total, and how it was reached, then
  the path and the leaf order; a path not proven the best (its element
  \code{proven} \code{FALSE}, as a calculation stopped at its limit leaves
  it) says so, with the upper bound of V(S) in its element \code{bound}.

  The trees stand as R's trees from \code{\link[stats]{hclust}} do, so
  that \code{\link[stats]{cophenetic}()} gives the distance at which each
  pair of elements is joined: \code{as.phylo} returns the path's
  \code{tree}, whose joins stand at half their distance (the leaves at 0,
  or at half the smallest distance when it is negative), and
  \code{as.hclust} merges at each step's distance, the leaves in the leaf
  order. \code{plot} draws the tree with \pkg{ape}, which it needs;
  \code{plot(as.dendrogram(x))} draws it with R's own graphics.
  \command{divtree}'s Newick and SVG files stand each join at its full
  distance.
}
\value{
  \code{print}: \code{x}, invisibly. \code{summary}: an object of class
  \code{"summary.divsuite_path"}, which prints V(S), the counts of elements
  and steps and the first and last steps. \code{plot}: what \pkg{ape}'s
  \code{plot.phylo} returns. \code{as.data.frame}: the path.
  \code{as.phylo}: an object of class \code{"phylo"}. \code{as.hclust}: an
  object of class \code{"hclust"}. \code{as.dendrogram}: an object of class
  \code{"dendrogram"}.
}
\seealso{\code{\link{best_path}}}
\examples{
p <- best_path(dist(USArrests[1:12, ]))
p
summary(p)
plot(as.dendrogram(p))
if (requireNamespace("ape", quietly = TRUE)) plot(p)
cophenetic(as.hclust(p))
}
