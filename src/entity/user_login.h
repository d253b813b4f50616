#pragma once

#include "entity/json/json_model.h"

// The v4 cloud's reply to a token login; every key is required.
struct UserLogin {
    QString token;
    QString user_id;
    QString user_name;
    QString full_name;
    qint64 role = 0;
    qint64 expire_date = 0;
    qint64 notification_mode = 0;
    bool require_change_password = false;

    static UserLogin fromJson(const OrderedJson& json);
    OrderedJson toJson() const;
    friend bool operator==(const UserLogin&, const UserLogin&) = default;
};
