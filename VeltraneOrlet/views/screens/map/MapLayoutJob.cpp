/*
 * Produces map tiles on a pool thread and hands the newest result to finished_ on the main thread.
 * A request starts a layout, adopts the running one or is parked in waiting_; arrived() later
 * clears running_ and either starts the parked request or delivers. The pool thread works on its
 * own copies of the layout function and the request, so the job's state is touched only on the
 * main thread.
 */
#include "VeltraneOrlet/views/screens/map/MapLayoutJob.hpp"

#include "VeltraneOrlet/model/MainThread.hpp"

#include "OrletCore/treemap/TreemapModel.hpp"

#include <QThreadPool>

#include <utility>

namespace VeltraneOrlet {
namespace {

constexpr std::int64_t maxDepth = 3;
constexpr std::int64_t tileLimit = 6000;

} // namespace

MapLayoutJob::Operations MapLayoutJob::Operations::live()
{
    Operations operations;
    operations.layout = [](const Input& input) {
        return OrletCore::TreemapModel::tiles(*input.tree, input.focus, input.rect, maxDepth, input.coverage, tileLimit);
    };
    return operations;
}

MapLayoutJob::MapLayoutJob(Operations operations, std::function<void(Tiles, double)> finished, QObject* parent)
    : QObject(parent), operations_(std::move(operations)), finished_(std::move(finished))
{
}

void MapLayoutJob::request(const MapLayoutKey& key, Input input)
{
    Request request{key, std::move(input), Clock::now(), requests_.next()};
    if (!running_) {
        start(std::move(request));
    } else if (running_->key == key) {
        running_->number = request.number; // the running layout is the one wanted after all
        waiting_.reset();
    } else {
        waiting_ = std::move(request);
    }
}

void MapLayoutJob::drop()
{
    // Taking a number that no layout carries makes the running one stale, so arrived() discards
    // its tiles. It still counts as busy until then, and asking again for its key revives it.
    requests_.next();
    waiting_.reset();
}

void MapLayoutJob::start(Request request)
{
    running_ = Running{request.key, request.number};
    QThreadPool* pool = operations_.pool != nullptr ? operations_.pool : QThreadPool::globalInstance();
    // A layout still running when the job goes finishes on its own; its result goes nowhere.
    pool->start([layout = operations_.layout, receiver = MainThread::Receiver(*this, operations_.mainThread),
                 request = std::move(request)] {
        auto tiles = std::make_shared<Tiles>(layout(request.input));
        MainThread::post(receiver, [askedAt = request.askedAt, tiles](MapLayoutJob& job) {
            job.arrived(askedAt, std::move(*tiles));
        });
    });
}

void MapLayoutJob::arrived(Clock::time_point askedAt, Tiles tiles)
{
    // running_ is emptied before anything else, so start() can fill it again and finished_ may
    // call request().
    const Latest::Number number = std::exchange(running_, std::nullopt)->number;
    // A layout that waited was asked for after this one, which is therefore stale.
    if (waiting_) {
        start(*std::exchange(waiting_, std::nullopt));
        return;
    }
    if (!requests_.isNewest(number)) return;
    const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - askedAt).count();
    finished_(std::move(tiles), milliseconds);
}

} // namespace VeltraneOrlet
