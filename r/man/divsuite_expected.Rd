\name{divsuite_expected}
\alias{divsuite_expected}
\alias{print.divsuite_expected}
\alias{summary.divsuite_expected}
\alias{print.summary.divsuite_expected}
\alias{plot.divsuite_expected}
\alias{as.data.frame.divsuite_expected}
\title{Expected diversity: printing, summary, chart}
\description{
  The result of \code{\link{expected_diversity}} is a list of class
  \code{"divsuite_expected"}; these methods print and summarise it and draw
  the conservation potentials.
}
\usage{
\method{print}{divsuite_expected}(x, ...)
\method{summary}{divsuite_expected}(object, n = 5, ...)
\method{print}{summary.divsuite_expected}(x, ...)
\method{plot}{divsuite_expected}(x, sort = TRUE, main = "Conservation potential",
     xlab = "potential (E lost with the element)", ...)
\method{as.data.frame}{divsuite_expected}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{x, object}{a result of \code{expected_diversity} (or, for
    \code{print}, of \code{summary}).}
  \item{n}{the number of elements of the highest potentials that the
    summary shows.}
  \item{sort}{\code{TRUE}: the bars ranked by potential, the highest on
    top; \code{FALSE}: in element order from the top.}
  \item{main, xlab}{the chart's title and the label of its axis.}
  \item{row.names}{\code{NULL} keeps the element names; else the row names
    to give the table.}
  \item{optional}{not used.}
  \item{...}{passed to \code{print.data.frame} (\code{print}), to
    \code{\link[graphics]{barplot}} (\code{plot}); else not used.}
}
\details{
  \code{print} shows E, the standard deviation of V(Q) and how E was
  reached (exact over how many scenarios, or estimated from how many
  samples, with the seed, the reason and the standard error), then the
  table of elements. The chart of an estimate draws two standard errors
  of each potential either side of it. \code{\link{diversity}()} of the
  result is E.
}
\value{
  \code{print}: \code{x}, invisibly. \code{summary}: an object of class
  \code{"summary.divsuite_expected"}, which prints E, the counts of elements
  at risk (0 < z < 1), safe (z = 0) and lost for certain (z = 1), and the
  elements of the highest potentials. \code{plot}: invisibly, the bars as
  drawn from the bottom up, as \code{\link{plot.divsuite_losses}} returns
  them. \code{as.data.frame}: the table of elements.
}
\seealso{\code{\link{expected_diversity}}}
\examples{
d <- dist(USArrests[1:12, ])
r <- expected_diversity(d, setNames(seq(0.05, 0.6, length.out = 12), labels(d)),
                        samples = 2000)
summary(r)
plot(r)
}
