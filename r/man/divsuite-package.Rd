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
  \code{\link{expected_diversity}} and \code{\link{conservation_plan}}
  (\command{divrisk}). Each takes a
  \code{"dist"} object or a named square numeric matrix, computes exactly for
  up to 1,024 elements (64 for the expected diversity) by the method the
  programs' \option{--exact} takes, within a \code{time_limit} where one is
  given, and can be interrupted with Ctrl-C or stopped by
  \code{setTimeLimit()}.

  The results are objects of classes \code{\link{divsuite_losses}} (the
  tables of \code{element_losses} and \code{group_losses}),
  \code{\link{divsuite_path}} and \code{\link{divsuite_expected}}: each
  prints with its value and how it was reached, and has \code{summary},
  \code{plot} and \code{as.data.frame} methods; \code{diversity()} of a
  result gives its value, and a path's tree converts to \pkg{ape}'s
  \code{"phylo"}, \code{"hclust"} and \code{"dendrogram"}.
}
\section{Shared machines}{
  A calculation takes, unless told, the option \code{divsuite.threads}
  where it is set, else half the processors the R process may use (2 at
  most under R CMD check), and as memory the programs' default: the
  smallest of half the physical memory, the memory available and the
  control group's limit. \code{\link{divsuite_settings}()} shows both; each
  function's \code{threads} and \code{memory} arguments override them.
}
\examples{
d <- dist(USArrests[1:10, ])
diversity(d)
losses <- element_losses(d)
summary(losses)
}
