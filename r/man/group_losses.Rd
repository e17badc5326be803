\name{group_losses}
\alias{group_losses}
\title{What each group of elements adds to the diversity of the set}
\description{
  For every group g of elements, removed from the whole set on its own,
  V(S - g) and the loss dV(g) = V(S) - V(S - g), also in percent of V(S):
  the figures of \command{divpool}, each the same double.
}
\usage{
group_losses(d, groups, exact = TRUE, memory = NULL, threads = NULL,
             paths = 1000, seed = NULL, time_limit = NULL, within = NULL, fst = NULL,
             triangle = NULL, replicates = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix, as in
    \code{\link{diversity}}.}
  \item{groups}{either a list of character vectors, each the names of one
    group's elements (its names name the groups; unnamed groups are
    numbered), or a vector or factor with the group of each element (in
    element order, or named by element), \code{NA} for none; a factor's
    levels give the groups and their order. A group may be empty (its loss
    is then 0) and groups may overlap; each must leave at least two
    elements.}
  \item{within, fst}{as in \code{\link{element_losses}}: the combined
    scores of \command{divpool}'s \file{g_combined.txt}, each group's within
    score from the mean of the elements it leaves.}
  \item{exact, memory, threads, paths, seed, time_limit, triangle, replicates}{as in
    \code{\link{diversity}}; a stopped calculation's table as in
    \code{\link{element_losses}}.
    An estimate (more than 30 elements with \code{exact = FALSE}) tosses the
    seeded coin for V(S) first, then for each group in turn, as
    \command{divpool} does.}
}
\value{
  A data frame of class \code{"divsuite_losses"}, one row per group, the
  row names its name (made distinct where groups share one): \code{group}
  (its name), \code{size} (its elements), \code{without} (V(S - g)),
  \code{loss} (dV(g)) and \code{loss_percent}. Its attributes:
  \code{"diversity"}, V(S), \code{"estimated"}, whether the values are
  estimates, and for an estimate \code{"paths"}, the number of random
  paths. With \code{replicates}, the columns and attribute
  \code{"replicates"} of \code{\link{element_losses}}, per group, as
  \command{divpool}'s \file{g_replicates.txt} has them. Its methods are
  those of \code{\link{divsuite_losses}}.
}
\seealso{\code{\link{element_losses}}, \code{\link{divsuite_losses}}}
\examples{
d <- dist(USArrests[1:20, ])
regions <- state.region[match(labels(d), state.name)]
group_losses(d, regions)
group_losses(d, list(south = c("Alabama", "Arkansas", "Florida"), west = "California"))
}
