#pragma once
// A prompter that answers from a script and records what it was asked.
#include "Prompter.h"

#include <vector>

class TScriptedPrompter : public TPrompter {
public:
    std::vector<TMessage> Errors;
    std::vector<TMessage> Infos;
    bool Answer = true;

    void ShowError(const TMessage& message) override { Errors.push_back(message); }
    void ShowInfo(const TMessage& message) override { Infos.push_back(message); }
    bool AskOkCancel(const TMessage&) override { return Answer; }
    bool AskUpdate(const TMessage&, bool&) override { return Answer; }
    void SetItemProgress(int) override {}
    void SetTotalProgress(int) override {}
};
