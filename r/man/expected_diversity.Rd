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
                   memory = NULL, threads = NULL, triangle = NULL, draws = NULL)
}
\arguments{
  \item{d}{a \code{"dist"} object or a named square numeric matrix of 2 to 64
    elements, as in \code{\link{diversity}}.}
  \item{risk}{the probabilities of loss, in [0, 1]: a vector named by
    element, every element once, or one value per element in element
    order. Or ranges, as \command{divrisk}'s risk file gives them: a
    two-column matrix or data frame of each element's lowest and highest
    probability, the rows named by element (or one per element in element
    order); the figures are then those of the middles, and \code{draws}
    random probabilities, each uniform within its range, give the ranking's
    spread. A range of no width is its probability.}
  \item{samples}{\code{NULL}: exact where the scenarios are at most
    2^\code{exact_limit} and fit in the memory limit, else estimated from
    10000 samples; a number (2 or more): estimated from that many samples,
    as \command{divrisk}'s \option{--samples}.}
  \item{seed}{the seed of the samples (0 to 2^53); \code{NULL} draws one
    from R's generator, so that \code{set.seed()} repeats an estimate. Give
    \command{divrisk}'s default, 20240611, for its figures. It seeds the
    draws of ranges too.}
  \item{exact_limit}{exact up to 2^\code{exact_limit} scenarios (0 to 62);
    \code{NULL} takes \command{divrisk}'s default, 24.}
  \item{memory, threads, triangle}{as in \code{\link{diversity}}.}
  \item{draws}{with ranges, the number of draws (1 to 10^8; \code{NULL}:
    1000), as \option{--draws}; an error without ranges.}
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
  With ranges, \code{elements} adds each element's 5 and 95 percent points
  of its potential over the draws (\code{potential_low},
  \code{potential_high}), the best and worst rank it took
  (\code{best_rank}, \code{worst_rank}) and the share of draws that ranked
  it first (\code{first_share}), and the list adds \code{draws},
  \code{seed}, \code{same_start} (the first three elements of the plan at
  the middles, \code{\link{conservation_plan}}) and \code{same_start_share}
  (the share of draws whose plan starts with them), which \code{print}
  shows; an estimate adds \code{least_sample_size}, the smallest effective
  size of its reweighted samples over the draws.
}
\details{
  The sum runs on R's thread and hears R between its counts: Ctrl-C, and
  the limit of \code{setTimeLimit()} (which ends the call with R's error),
  stop it, the draws too.
}
\seealso{\code{\link{element_losses}}, \code{\link{divsuite_expected}},
  \code{\link{conservation_plan}}}
\examples{
d <- dist(USArrests[1:12, ])
risk <- setNames(seq(0.05, 0.6, length.out = 12), labels(d))
r <- expected_diversity(d, risk)
r
r$elements[order(r$elements$rank), c("element", "potential", "potential_percent")]
expected_diversity(d, risk, samples = 2000)$expected
ranges <- cbind(low = risk / 2, high = pmin(1, risk * 1.5))
rownames(ranges) <- labels(d)
expected_diversity(d, ranges, draws = 200, seed = 1)
}
