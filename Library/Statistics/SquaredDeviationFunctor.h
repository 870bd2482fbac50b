#pragma once

namespace Velnor::Statistics
{

/// Sums the squared deviations of grey values from a mean that is known beforehand.
class CSquaredDeviationFunctor
{
public:
    explicit CSquaredDeviationFunctor(double mean) : mean_(mean) {}

    void operator()(unsigned char value)
    {
        ++count_;
        sum_ += (value - mean_) * (value - mean_);
    }

    double GetSum() const { return sum_; }
    unsigned GetCount() const { return count_; }

private:
    double sum_ = 0.0;
    double mean_;
    unsigned count_ = 0;
};

} // namespace Velnor::Statistics
