/*
 * Provides a test clock whose time moves only when advance() is called. schedule() stores each
 * piece of work with its due time and a shared alive flag, and returns a handle whose destructor
 * clears that flag, so dropping the handle cancels the work. advance() runs the due items one at a
 * time, earliest first, and sets the current time to each item's due time before running it. Work
 * can therefore read its own time and can schedule or cancel other work while it runs. pending()
 * counts only the items whose flag is still set.
 */
#pragma once

#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

// A clock that stands still until the test advances it; delayed work runs during advance(), each
// item at its own due time, in time order.
class ManualClock final : public OverlayClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0),
                                                     QTimeZone::utc()))
        : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }

    std::unique_ptr<ScheduledWork> schedule(double seconds, std::function<void()> work) override {
        auto alive = std::make_shared<bool>(true);
        // Seconds are rounded to whole milliseconds, so 0.35 / 8 = 0.04375 s becomes 44 ms.
        m_items.push_back({m_now.addMSecs(std::llround(seconds * 1000)), alive, std::move(work)});
        return std::make_unique<Handle>(std::move(alive));
    }

    void advance(double seconds) {
        const QDateTime target = m_now.addMSecs(std::llround(seconds * 1000));
        while (true) {
            // Cancelled items are dropped at the start of every round, so work cancelled by the
            // item that just ran never runs. Among equal due times, min_element returns the first
            // one, which is the one added earliest.
            std::erase_if(m_items, [](const Item& item) { return !*item.alive; });
            const auto next =
                std::min_element(m_items.begin(), m_items.end(),
                                 [](const Item& a, const Item& b) { return a.due < b.due; });
            if (next == m_items.end() || next->due > target) {
                break;
            }
            // The item is copied and erased before it runs, so its work can add items to the list
            // freely. Any new item due by the target still runs in this same advance().
            const Item item = *next;
            m_items.erase(next);
            // The max keeps time from moving backwards when an item was scheduled with a negative
            // delay.
            m_now = std::max(m_now, item.due);
            item.work();
        }
        // Time always ends at the target, even when nothing was due.
        m_now = target;
    }

    // Work items still waiting to run.
    int pending() const {
        return static_cast<int>(
            std::count_if(m_items.begin(), m_items.end(), [](const Item& i) { return *i.alive; }));
    }

private:
    struct Handle final : ScheduledWork {
        explicit Handle(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
        ~Handle() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    struct Item {
        QDateTime due;
        std::shared_ptr<bool> alive;
        std::function<void()> work;
    };

    QDateTime m_now;
    std::list<Item> m_items;
};
