#pragma once

#include "Segmentation/SegmenterBase.h"

#include <memory>
#include <utility>

namespace Velnor::Segmentation
{

/// A segmenter that owns another one and forwards to it.
class CSegmenterDecoratorBase : public CSegmenterBase
{
public:
    explicit CSegmenterDecoratorBase(std::unique_ptr<CSegmenterBase> inner) : inner_(std::move(inner)) {}

    const char* GetName() const override { return inner_->GetName(); }
    void Segment(SSegmentationInfo& info, const GreyView& image) override { inner_->Run(info, image); }

private:
    std::unique_ptr<CSegmenterBase> inner_;
};

} // namespace Velnor::Segmentation
