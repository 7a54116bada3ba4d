#pragma once

#include <functional>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/conversion/ConversionResult.h"
#include "editor/events/ConversionEvent.h"
#include "editor/task/AsyncTaskQueue.h"

namespace lumeditor::controller {

// Brings a batch of effect files to the current file format for the conversion tool. The
// files are converted in one job off the main thread, each into the destination folder under
// its own file name; a failing file gets its result and the batch goes on. The results reach
// the tool on the main thread, through the sink given at construction.
class ConversionController final : public EventHandler {
public:
    using Events = EventTypeList<ui::ConversionEvent>;
    using ResultSink = std::function<void(const conversion::ConversionResults&)>;

    ConversionController(task::AsyncTaskQueue& asyncTaskQueue, ResultSink applyConversionResults);
    ~ConversionController() override;

    void dispatch() override;

    void onEvent(const ui::ConversionEvent& event);

    // Converts the files one after the other on the calling thread.
    static conversion::ConversionResults convertFiles(const ui::ConversionEvent& request);

private:
    task::AsyncTaskQueue& asyncTaskQueue;
    ResultSink applyConversionResults;
};

}
