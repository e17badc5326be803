\name{element_losses}
\alias{element_losses}
\title{What each element adds to the diversity of the set}
\description{
  For every element i of the set, V(S - i) and the loss dV(i) = V(S) -
  V(S - i), also in percent of V(S): the figures of \command{divdrop}, each
  the same double.
}
\usage{
element_losses(d, memory = NULL, threads = NULL, time_limit = NULL, triangle = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 3 to
    1,024 elements, as in \code{\link{diversity}}.}
  \item{memory, threads, time_limit, triangle}{as in \code{\link{diversity}}.}
}
\value{
  A data frame of class \code{"divsuite_losses"}, one row per element in
  input order, the row names its name: \code{element} (its name),
  \code{without} (V(S - i)), \code{loss} (dV(i)) and \code{loss_percent}
  (dV(i) / V(S) * 100). Its attribute \code{"diversity"} is V(S), which
  \code{diversity()} of the table gives, its attribute \code{"method"} the
  method that computed it (\code{"memo"} or \code{"pruned search"}). It
  prints with V(S) above it; \code{summary} and \code{plot} show the
  largest losses (\code{\link{divsuite_losses}}). A calculation stopped by
  \code{time_limit} adds the columns \code{low} and \code{high}, the two
  ends of each loss, and \code{exact}, whether the row is proven; the rows
  not proven have \code{NA} in \code{without}, \code{loss} and
  \code{loss_percent}, and a warning says how many they are.
}
\seealso{\code{\link{diversity}}, \code{\link{group_losses}},
  \code{\link{divsuite_losses}}}
\examples{
losses <- element_losses(dist(USArrests[1:12, ]))
losses[order(-losses$loss), ]
diversity(losses)
plot(losses)
}
