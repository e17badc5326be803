\name{divsuite_losses}
\alias{divsuite_losses}
\alias{print.divsuite_losses}
\alias{summary.divsuite_losses}
\alias{print.summary.divsuite_losses}
\alias{plot.divsuite_losses}
\alias{as.data.frame.divsuite_losses}
\title{Tables of losses: printing, summary, chart}
\description{
  The tables of \code{\link{element_losses}} and \code{\link{group_losses}}
  are data frames of class \code{c("divsuite_losses", "data.frame")}: one
  row per element or group, the row names its name, V(S) in the attribute
  \code{"diversity"}, which \code{\link{diversity}()} reads back.
}
\usage{
\method{print}{divsuite_losses}(x, ...)
\method{summary}{divsuite_losses}(object, n = 5, ...)
\method{print}{summary.divsuite_losses}(x, ...)
\method{plot}{divsuite_losses}(x, sort = TRUE, main = NULL, xlab = "loss of V(S)", ...)
\method{as.data.frame}{divsuite_losses}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{x, object}{a result of \code{element_losses} or \code{group_losses}
    (or, for \code{print}, of \code{summary}).}
  \item{n}{the number of rows with the largest losses that the summary
    shows.}
  \item{sort}{\code{TRUE}: the bars ranked by loss, the largest on top;
    \code{FALSE}: in the table's order from the top.}
  \item{main, xlab}{the chart's title and the label of its axis;
    \code{main = NULL} says what the bars are.}
  \item{row.names}{\code{NULL} keeps the names of the elements or groups;
    else the row names to give the table.}
  \item{optional}{not used.}
  \item{...}{passed to \code{print.data.frame} (\code{print}), to
    \code{\link[graphics]{barplot}} (\code{plot}); else not used.}
}
\details{
  \code{print} shows first how V(S) was reached: \samp{V(S) = 4, exact},
  \samp{estimated from 1000 random paths}, with the method where the table
  carries one in its attribute \code{"method"}; then the table.

  A calculation stopped before it proved every value adds the columns
  \code{low} and \code{high} (the interval of \code{loss}) and \code{exact}
  (whether the row's values are proven), with \code{NA} in \code{without},
  \code{loss} and \code{loss_percent} for the rows not proven; its V(S)
  carries the attributes \code{low}, \code{high} and \code{exact}. The
  print then shows V(S)'s interval and how many rows are not proven, and
  the chart draws each row's interval.

  Rows taken with \code{[} keep V(S); selecting columns,
  \code{as.data.frame} and most verbs of \pkg{dplyr} drop it, and
  \code{diversity()} of what is left stops with an error that says so.
}
\value{
  \code{print}: \code{x}, invisibly. \code{summary}: an object of class
  \code{"summary.divsuite_losses"}, which prints V(S), the count of rows and
  of those whose loss is 0, and the rows of the largest losses.
  \code{plot}: invisibly, the bars as drawn from the bottom up, a data frame
  of \code{name}, \code{value}, the interval drawn (\code{low},
  \code{high}; \code{NA} where none) and \code{at}, the bar's position on
  the vertical axis. \code{as.data.frame}: the plain data frame, without
  V(S).
}
\seealso{\code{\link{element_losses}}, \code{\link{group_losses}}}
\examples{
losses <- element_losses(dist(USArrests[1:12, ]))
losses
summary(losses)
plot(losses)
diversity(losses)
losses["Alaska", "loss"]
}
