\name{expected_diversity}
\alias{expected_diversity}
\title{Expected diversity when each element may be lost}
\description{
  The expected diversity E = E[V(Q)] of the elements Q that survive when
  each element i is lost with its own probability z(i), independently of
  the others, and for every element its marginal diversity and
  conservation potential: the figures of \command{divrisk}, each the same
  double. Exact over every scenario of the elements at risk (0 < z < 1),
  or estimated from seeded random scenarios.
}
\usage{
expected_diversity(d, risk, samples = NULL, seed = NULL, exact_limit = NULL,
                   memory = NULL, threads = NULL, triangle = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 2 to 64
    elements, as in \code{\link{diversity}}.}
  \item{risk}{the probabilities of loss, in [0, 1]: a vector named by
    element, every element once, or one value per element in element
    order.}
  \item{samples}{\code{NULL}: exact where the scenarios are at most
    2^\code{exact_limit} and fit in the memory limit, else estimated from
    10000 samples; a number (2 or more): estimated from that many samples,
    as \command{divrisk}'s \option{--samples}.}
  \item{seed}{the seed of the samples (0 to 2^53); \code{NULL} draws one
    from R's generator, so that \code{set.seed()} repeats an estimate. Give
    \command{divrisk}'s default, 20240611, for its figures.}
  \item{exact_limit}{exact up to 2^\code{exact_limit} scenarios (0 to 62);
    \code{NULL} takes \command{divrisk}'s default, 24.}
  \item{memory, threads, triangle}{as in \code{\link{diversity}}.}
}
\value{
  A list of class \code{"divsuite_expected"}, whose methods print and
  summarise it and draw the potentials (\code{\link{divsuite_expected}}):
  \item{expected}{E.}
  \item{sd}{the standard deviation of V(Q).}
  \item{exact}{whether the figures are exact.}
  \item{elements}{a data frame, one row per element in input order, the row
    names its name:
    \code{element}, \code{loss_probability} (z), \code{expected_if_kept}
    (E[V(Q) | i survives]), \code{expected_if_lost} (E[V(Q) | i is lost]),
    \code{marginal} (their difference D), \code{potential} (z D, the
    conservation potential), \code{potential_percent} (in percent of E;
    \code{NA} where E is 0) and \code{rank} (1 for the highest potential,
    ties in element order); an estimate adds the standard errors
    \code{marginal_se} and \code{potential_se}.}
  \item{scenarios}{exact: the number of scenarios summed.}
  \item{samples, seed, expected_se, reason}{an estimate: its samples, its
    seed, the standard error of E, and why it is one (\code{"asked"},
    \code{"too many scenarios"} or \code{"memory"}).}
}
\seealso{\code{\link{element_losses}}, \code{\link{divsuite_expected}}}
\examples{
d <- dist(USArrests[1:12, ])
risk <- setNames(seq(0.05, 0.6, length.out = 12), labels(d))
r <- expected_diversity(d, risk)
r
r$elements[order(r$elements$rank), c("element", "potential", "potential_percent")]
expected_diversity(d, risk, samples = 2000)$expected
}
