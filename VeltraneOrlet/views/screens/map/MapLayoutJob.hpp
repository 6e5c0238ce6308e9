#pragma once

#include "VeltraneOrlet/model/Latest.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"

#include "OrletCore/scanning/Coverage.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/treemap/TreemapRect.hpp"
#include "OrletCore/treemap/TreemapTile.hpp"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace VeltraneOrlet {

// What one layout of the map is made for: the focused folder, the canvas in whole points and the
// tree's version. A layout runs only when the key changes.
struct MapLayoutKey {
    std::int64_t focus = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t version = 0;

    friend bool operator==(const MapLayoutKey&, const MapLayoutKey&) = default;
};

// Lays out a map's tiles on the shared thread pool, one layout at a time, off the main thread. The
// newest key asked for wins: a layout asked for while one runs waits, replacing any that waited
// before it, and a result that arrives for a key that is no longer the newest is dropped. Lives on
// the main thread; a result still on its way when the job is gone is dropped too.
class MapLayoutJob final : public QObject {
public:
    // What a layout reads: the model's immutable tree, shared and never copied, and plain values.
    struct Input {
        std::shared_ptr<const OrletCore::FileTree> tree;
        std::int64_t focus = 0;
        OrletCore::TreemapRect rect;
        std::optional<OrletCore::Coverage> coverage;
    };
    using Tiles = std::vector<OrletCore::TreemapTile>;

    struct Operations {
        // Runs on a pool thread.
        std::function<Tiles(const Input& input)> layout;
        QThreadPool* pool = nullptr; // nothing: the application's shared pool
        // Where finished layouts wait for the main thread.
        MainThread::Queue mainThread = MainThread::applicationQueue();

        // The core's treemap, three levels of opened folders and at most 6000 tiles.
        static Operations live();
    };

    // `finished` receives, on the main thread, the tiles of the newest key and the milliseconds
    // from the moment that key was asked for.
    MapLayoutJob(Operations operations, std::function<void(Tiles tiles, double milliseconds)> finished,
                 QObject* parent = nullptr);
    MapLayoutJob(const MapLayoutJob&) = delete;
    MapLayoutJob& operator=(const MapLayoutJob&) = delete;

    // Asks for the tiles of `key`.
    void request(const MapLayoutKey& key, Input input);
    // There is nothing to lay out now: what was asked for before is dropped.
    void drop();

    // A layout is running.
    bool busy() const { return running_.has_value(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Request {
        MapLayoutKey key;
        Input input;
        Clock::time_point askedAt;
        Latest::Number number;
    };
    struct Running {
        MapLayoutKey key;
        Latest::Number number; // the newest request this layout answers
    };

    void start(Request request);
    void arrived(Clock::time_point askedAt, Tiles tiles);

    Operations operations_;
    std::function<void(Tiles, double)> finished_;
    Latest requests_;
    std::optional<Running> running_;
    std::optional<Request> waiting_;
};

} // namespace VeltraneOrlet
