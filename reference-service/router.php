<?php
// The local reference service, run by PHP's built-in server (`php -S 127.0.0.1:8080 router.php`):
// it answers every address the program uses and nothing else. Every request passes through this
// router, which never hands a path to the server's own file serving, so no file outside the data
// folder (TESSIVO_SERVICE_DATA) is ever sent, whatever the path or the identifiers in it.
declare(strict_types=1);

require __DIR__ . '/handlers/common.php';

$path = (string) parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
switch ($path) {
    case '/':
        require __DIR__ . '/handlers/home.php';
        break;
    case '/uploads/b1.php':
        require __DIR__ . '/handlers/upload.php';
        break;
    case '/mobilephotoreg.php':
        require __DIR__ . '/handlers/registration.php';
        break;
    case '/photo.php':
        require __DIR__ . '/handlers/photo.php';
        break;
    case '/000jngtirp/alohaversion.txt':
        send_catalog_file('alohaversion.txt', 'text/plain');
        break;
    case '/000jngtirp/tem.alo':
        send_catalog_file('tem.alo', 'application/octet-stream');
        break;
    case '/000jngtirp/requestnew.php':
        require __DIR__ . '/handlers/request_new.php';
        break;
    default:
        not_found();
}
