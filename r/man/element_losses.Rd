\name{element_losses}
\alias{element_losses}
\title{What each element adds to the diversity of the set}
\description{
  For every element i of the set, V(S - i) and the loss dV(i) = V(S) -
  V(S - i), also in percent of V(S): the figures of \command{divdrop}, each
  the same double.
}
\usage{
element_losses(d, memory = NULL, threads = NULL, triangle = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 3 to 64
    elements, as in \code{\link{diversity}}.}
  \item{memory, threads, triangle}{as in \code{\link{diversity}}.}
}
\value{
  A data frame of class \code{"divsuite_losses"}, one row per element in
  input order, the row names its name: \code{element} (its name),
  \code{without} (V(S - i)), \code{loss} (dV(i)) and \code{loss_percent}
  (dV(i) / V(S) * 100). Its attribute \code{"diversity"} is V(S), which
  \code{diversity()} of the table gives. It prints with V(S) above it;
  \code{summary} and \code{plot} show the largest losses
  (\code{\link{divsuite_losses}}).
}
\seealso{\code{\link{diversity}}, \code{\link{group_losses}},
  \code{\link{divsuite_losses}}}
\examples{
losses <- element_losses(dist(USArrests[1:12, ]))
losses[order(-losses$loss), ]
diversity(losses)
plot(losses)
}
