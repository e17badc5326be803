\name{element_losses}
\alias{element_losses}
\title{What each element adds to the diversity of the set}
\description{
  For every element i of the set, V(S - i) and the loss dV(i) = V(S) -
  V(S - i), also in percent of V(S): the figures of \command{divdrop}, each
  the same double.
}
\usage{
element_losses(d, memory = NULL, threads = NULL, time_limit = NULL, within = NULL,
               fst = NULL, triangle = NULL, replicates = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 3 to
    1,024 elements, as in \code{\link{diversity}}.}
  \item{memory, threads, time_limit, triangle, replicates}{as in
    \code{\link{diversity}}.}
  \item{within}{\code{NULL}, or each element's own diversity (expected
    heterozygosity He, allelic richness; at least 0, not all 0), as
    \command{divdrop}'s \option{--within} file gives it: a vector named by
    element, every element once, or one value per element in order. The
    table then has the combined scores of \command{divdrop}'s
    \file{m_combined.txt} (see Details).}
  \item{fst}{\code{NULL}, or the set's F_ST (0 to 1), as \option{--fst},
    for the aggregate score; needs \code{within}.}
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
  \code{loss_percent}, and a warning says how many they are. With
  \code{within}: \code{between_percent} (the loss in percent of V(S)),
  \code{within_percent}, \code{aggregate_percent} (with \code{fst}),
  \code{five_to_one_percent}, and the ranks \code{rank_between},
  \code{rank_aggregate} (with \code{fst}) and \code{rank_five_to_one}
  (ties sharing the best rank); where losses are intervals, each score they
  enter as its \code{_low} and \code{_high} ends.

  With \code{replicates}, the columns of \command{divdrop}'s
  \file{m_replicates.txt} over them: \code{loss_mean}, \code{loss_sd}
  (with R - 1 in the denominator), \code{loss_low} and \code{loss_high} (the
  2.5 and 97.5 \% points, \code{quantile()}'s default), \code{percent_mean},
  \code{percent_low}, \code{percent_high}, \code{rank} (by the loss of
  \code{d}, 1 for the largest, ties sharing the best rank), \code{rank_best}
  and \code{rank_worst} (over the replicates); the attribute
  \code{"replicates"} holds V(S)'s \code{count}, \code{mean}, \code{sd},
  \code{low} and \code{high}. Where \code{time_limit} stopped some
  replicate, those figures are by the lower ends of its values, the columns
  ending in \code{_upper} by the upper ends, and \code{proven} counts the
  replicates that proved each row; a warning says so.
}
\details{
  With H the plain mean of \code{within} over the set and H(-i) the mean
  without i, the within score is PC_within(i) = 100 (H - H(-i)) / H
  (positive where removing i lowers the mean; the column sums to 0); with
  PC_between the loss in percent of V(S), the aggregate score is
  F PC_between + (1 - F) PC_within and the 5:1 score
  (5 PC_between + PC_within) / 6.
}
\seealso{\code{\link{diversity}}, \code{\link{group_losses}},
  \code{\link{divsuite_losses}}}
\examples{
losses <- element_losses(dist(USArrests[1:12, ]))
losses[order(-losses$loss), ]
diversity(losses)
plot(losses)
}
