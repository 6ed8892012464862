#pragma once
// The prompter of tests, benches and fuzzers: answers from a script and records what it was told,
// asked and shown. Benches set ThrowOnError, so an unexpected message breaks the run instead of
// passing unseen.
#include "Prompter.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TScriptedPrompter : public TPrompter {
public:
    struct TEvent {
        std::string Kind; // error, info, ask, update
        TMessage Message;
    };
    std::vector<TEvent> Events;
    std::vector<TMessage> Errors;
    std::vector<TMessage> Infos;
    std::vector<std::string> Asked; // identifiers of the OK/Cancel questions
    std::vector<int> Items;
    std::vector<int> Totals;
    std::string ArchiveLoadMessage; // the archive loading window's message, once shown

    bool Answer = true;       // the OK/Cancel questions
    bool UpdateAnswer = true; // the update question
    bool KeepData = true;     // its "keep settings and archives" box, as the script ticks it
    bool ThrowOnError = false;

    void ShowError(const TMessage& m) override {
        if (ThrowOnError)
            throw std::runtime_error("unexpected message " + m.Id);
        Errors.push_back(m);
        Record("error", m);
    }
    void ShowInfo(const TMessage& m) override {
        Infos.push_back(m);
        Record("info", m);
    }
    bool AskOkCancel(const TMessage& m) override {
        Asked.push_back(m.Id);
        Record("ask", m);
        return Answer;
    }
    bool AskUpdate(const TMessage& m, bool& keep) override {
        Record("update", m);
        keep = KeepData;
        return UpdateAnswer;
    }
    void SetItemProgress(int p) override { Items.push_back(p); }
    void SetTotalProgress(int p) override { Totals.push_back(p); }
    void RunArchiveLoad(const TMessage& m, const std::function<void()>& work) override {
        ArchiveLoadMessage = m.Id;
        work();
    }

    // "kind:IDS_..." of every event, in order.
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const TEvent& e : Events)
            ids.push_back(e.Kind + ":" + e.Message.Id);
        return ids;
    }

protected:
    virtual void Record(const char* kind, const TMessage& m) { Events.push_back({kind, m}); }
};
