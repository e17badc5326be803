\name{conservation_plan}
\alias{conservation_plan}
\alias{divsuite_plan}
\alias{print.divsuite_plan}
\alias{plot.divsuite_plan}
\title{The order in which to make elements safe, within a budget}
\description{
  \command{divrisk}'s \option{--plan}, each figure the same double: step by
  step, the element whose rescue (z := 0) raises the expected diversity E
  most at that step is made safe, until none is left at risk. With
  \code{costs} the step takes the highest gain per unit of cost (ties: the
  higher gain, then element order), as \option{--costs}; with
  \code{budget}, as \option{--budget}, only what the rest of the budget
  pays (without costs each step counts 1): an element it cannot pay is
  passed over, and stays so. This greedy rule need not find the best set
  within the budget, so an exact run with up to 20 elements at risk also
  searches every set of them for the best one.
}
\usage{
conservation_plan(d, risk, costs = NULL, budget = NULL, samples = NULL, seed = NULL,
                  exact_limit = NULL, memory = NULL, threads = NULL, draws = NULL,
                  triangle = NULL)

\method{print}{divsuite_plan}(x, ...)

\method{plot}{divsuite_plan}(x, main = "Conservation plan", xlab = NULL,
     ylab = "expected diversity E", ...)
}
\arguments{
  \item{d, risk}{as in \code{\link{expected_diversity}}; \code{risk} may
    give ranges.}
  \item{costs}{what making each element safe costs, finite numbers above 0:
    a vector named by element, where an element never lost (z = 0) needs
    none, or one value per element in element order. \code{NULL}: no
    costs.}
  \item{budget}{the most the plan spends, a finite number of at least 0;
    \code{NULL}: none.}
  \item{samples, seed, exact_limit, memory, threads, draws, triangle}{as in
    \code{\link{expected_diversity}}. In an estimate each step is an
    estimate of its own from the same seed.}
  \item{x}{a plan.}
  \item{main, xlab, ylab, ...}{passed on to \code{plot}; \code{xlab}
    defaults to the cumulated cost, or the step without costs.}
}
\value{
  A list of class \code{"divsuite_plan"}:
  \item{steps}{a data frame, one row per step: \code{step},
    \code{element}, \code{loss_probability} (its z before the step),
    \code{cost} (1 without costs), \code{gain} (its conservation potential
    at that step), \code{expected} (E after the step),
    \code{expected_percent} (in percent of V(S)), \code{cumulated_cost} and
    \code{passed_over} (a list: the elements first passed over after the
    step).}
  \item{start}{E before the first step.}
  \item{diversity}{V(S), every element kept.}
  \item{costs}{whether costs were given.}
  \item{budget}{the budget, or \code{NULL}.}
  \item{ranking}{the \code{\link{expected_diversity}} result of the same
    sum.}
  With a budget: \code{passed_at_start} (the elements the budget cannot
  pay before any step), \code{left} (what the plan leaves of it),
  \code{ranking_spent} (\code{steps}, \code{spent} and \code{expected}
  when the same budget is spent down the ranking of the first step,
  passing over the same way) and \code{best} (\code{elements},
  \code{cost} and \code{expected} of the best set of the elements at risk
  within the budget, and \code{greedy_expected}, E of the plan's own
  elements at risk; elements lost for sure stay lost in both, their number
  in \code{lost_for_sure}); \code{best} is \code{NULL} in an estimate or
  beyond 20 elements at risk. With ranges: \code{draws}, \code{seed},
  \code{same_start} and \code{same_start_share}, as in
  \code{\link{expected_diversity}}.

  \code{print} shows the steps, what the budget pays and the best set;
  \code{plot} draws E after each step against the cumulated cost (or the
  step number) as a step line from the start, each point named, with V(S)
  dotted, and returns the points drawn invisibly.
}
\details{
  The sum, the plan and the draws run on R's thread and hear R between
  their steps: Ctrl-C, and the limit of \code{setTimeLimit()} (which ends
  the call with R's error), stop them.
}
\seealso{\code{\link{expected_diversity}}}
\examples{
d <- dist(USArrests[1:10, ])
risk <- setNames(seq(0.1, 0.8, length.out = 10), labels(d))
p <- conservation_plan(d, risk)
p
costs <- setNames(rep(c(10, 20), 5), labels(d))
within <- conservation_plan(d, risk, costs, budget = 60)
within
plot(within)
}
