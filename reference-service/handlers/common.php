<?php
// Shared pieces of the reference service: the data folder and its fixed sub-folders, photo
// identifiers, records, and the answers that end a request.
declare(strict_types=1);

// Warnings go to the server's log, never into an answer.
ini_set('display_errors', 'stderr');

// The folder holding everything the service stores and publishes:
//   photos/<id>.jpg           uploaded photos
//   catalog/alohaversion.txt  the published catalog version
//   catalog/tem.alo           the published catalog
//   sends.log, requests.log   the phone numbers photos were sent to, the new-device requests
function data_folder(): string
{
    $folder = getenv('TESSIVO_SERVICE_DATA');
    if ($folder === false || $folder === '') {
        $folder = dirname(__DIR__, 2) . '/build/service-data';
    }
    foreach (['', '/photos', '/catalog'] as $sub) {
        if (!is_dir($folder . $sub) && !mkdir($folder . $sub, 0777, true) && !is_dir($folder . $sub)) {
            http_response_code(500);
            exit("The service cannot create its data folder\n");
        }
    }
    return $folder;
}

// A photo identifier: "1" and ten digits, nothing else.
function valid_photo_id(string $id): bool
{
    return preg_match('/\A1[0-9]{10}\z/', $id) === 1;
}

// The stored photo of a valid identifier; the name is built only from the checked identifier.
function photo_path(string $id): string
{
    return data_folder() . '/photos/' . $id . '.jpg';
}

// Appends one line of tab-separated fields to a record file; tabs and control characters inside
// a field become spaces so that a field cannot forge a line.
function record(string $file, array $fields): void
{
    $clean = array_map(static fn ($f) => preg_replace('/[\x00-\x1F\x7F]/', ' ', (string) $f), $fields);
    array_unshift($clean, gmdate('Y-m-d H:i:s'));
    file_put_contents(data_folder() . '/' . $file, implode("\t", $clean) . "\n", FILE_APPEND | LOCK_EX);
}

function html(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE, 'ISO-8859-1');
}

function not_found(): void
{
    http_response_code(404);
    header('Content-Type: text/plain');
    echo "Not found\n";
}

function send_file(string $path, string $type): void
{
    if (!is_file($path)) {
        not_found();
        return;
    }
    header('Content-Type: ' . $type);
    header('Content-Length: ' . filesize($path));
    readfile($path);
}

function send_catalog_file(string $name, string $type): void
{
    send_file(data_folder() . '/catalog/' . $name, $type);
}
